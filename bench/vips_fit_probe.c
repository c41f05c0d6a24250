/* The other way weighed for the converter's input: libvips's thumbnail (shrink on load,
 * orientation and colour management built in) from an image file to the fitted RGB pixels,
 * the point our converter has reached when it starts choosing colours. Not built by CMake:
 * bench/decode_choice.py compiles it where libvips-dev is installed.
 *   vips_fit_probe IMAGE WIDTH HEIGHT   prints the size made
 *   vips_fit_probe --start              libvips started and stopped, nothing read */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vips/vips.h>

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0])) vips_error_exit(NULL);
  if (argc == 2 && strcmp(argv[1], "--start") == 0) {
    vips_shutdown();
    return 0;
  }
  if (argc != 4) {
    fprintf(stderr, "usage: vips_fit_probe IMAGE WIDTH HEIGHT | --start\n");
    return 2;
  }
  /* One thread, as the converter decodes on one. */
  vips_concurrency_set(1);
  VipsImage* fitted = NULL;
  if (vips_thumbnail(argv[1], &fitted, atoi(argv[2]), "height", atoi(argv[3]), "export-profile",
                     "srgb", NULL)) {
    vips_error_exit(NULL);
  }
  VipsImage* flat = NULL;
  if (vips_image_hasalpha(fitted)) {
    if (vips_flatten(fitted, &flat, NULL)) vips_error_exit(NULL);
  } else {
    flat = fitted;
    g_object_ref(flat);
  }
  size_t size = 0;
  void* rgb = vips_image_write_to_memory(flat, &size);
  if (!rgb) vips_error_exit(NULL);
  printf("%dx%d %zu bytes\n", vips_image_get_width(flat), vips_image_get_height(flat), size);
  g_free(rgb);
  g_object_unref(flat);
  g_object_unref(fitted);
  vips_shutdown();
  return 0;
}
