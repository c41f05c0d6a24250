// Preloaded into the viewer by the end-to-end test of a loaded X server: the first
// REFUSE_X_CONNECTS connections to an X server's local socket fail with EAGAIN, as they do when
// the server's queue of new clients is full; the rest go through.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

namespace {

// How many refusals are left; read from the environment at the first connection.
std::atomic<int> refusals{0};
std::once_flag counted;

bool IsXServerSocket(const sockaddr* address, socklen_t length) {
  if (address->sa_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path)) return false;
  const auto* unix = reinterpret_cast<const sockaddr_un*>(address);
  // An abstract name starts with a zero byte; both kinds name /tmp/.X11-unix/X<n>.
  const std::string_view path(unix->sun_path + 1, length - offsetof(sockaddr_un, sun_path) - 1);
  return path.find(".X11-unix/X") != std::string_view::npos;
}

}  // namespace

extern "C" int connect(int socket, const sockaddr* address, socklen_t length) {
  using Connect = int (*)(int, const sockaddr*, socklen_t);
  static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
  if (IsXServerSocket(address, length)) {
    std::call_once(counted, [] {
      const char* count = std::getenv("REFUSE_X_CONNECTS");
      refusals.store(count ? std::atoi(count) : 0);
    });
    if (refusals.fetch_sub(1) > 0) {
      errno = EAGAIN;
      return -1;
    }
  }
  return real(socket, address, length);
}
