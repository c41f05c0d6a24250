#include "companions/common/colour_profile.h"

#include <lcms2.h>

namespace {

// Little CMS reports a malformed profile here; the profile is then simply not used.
void Quiet(cmsContext, cmsUInt32Number, const char*) {}

struct Silenced {
  Silenced() { cmsSetLogErrorHandler(Quiet); }
};

}  // namespace

std::unique_ptr<ColourProfile> ColourProfile::ToSrgb(std::span<const std::uint8_t> icc,
                                                     ProfilePixels pixels) {
  static const Silenced silenced;
  if (icc.size() < 128) return nullptr;  // shorter than a profile's header
  cmsHPROFILE source = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  if (!source) return nullptr;
  const bool cmyk = pixels == ProfilePixels::Cmyk || pixels == ProfilePixels::InvertedCmyk;
  // The colour space from the header's bytes 16 to 19, not through cmsGetColorSpace: its enum
  // holds only the spaces Little CMS names, and a file may hold any four bytes there.
  const std::uint32_t space = std::uint32_t{icc[16]} << 24 | std::uint32_t{icc[17]} << 16 |
                              std::uint32_t{icc[18]} << 8 | icc[19];
  if (space != static_cast<std::uint32_t>(cmyk ? cmsSigCmykData : cmsSigRgbData)) {
    cmsCloseProfile(source);
    return nullptr;
  }
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsUInt32Number in = TYPE_RGB_8;
  cmsUInt32Number out = TYPE_RGB_8;
  cmsUInt32Number flags = 0;
  if (pixels == ProfilePixels::Rgba) {
    in = out = TYPE_RGBA_8;
    flags = cmsFLAGS_COPY_ALPHA;
  } else if (pixels == ProfilePixels::Cmyk) {
    in = TYPE_CMYK_8;
  } else if (pixels == ProfilePixels::InvertedCmyk) {
    in = TYPE_CMYK_8_REV;
  }
  cmsHTRANSFORM transform =
      srgb ? cmsCreateTransform(source, in, srgb, out, INTENT_PERCEPTUAL, flags) : nullptr;
  cmsCloseProfile(source);
  if (srgb) cmsCloseProfile(srgb);
  if (!transform) return nullptr;
  return std::unique_ptr<ColourProfile>(new ColourProfile(transform));
}

ColourProfile::~ColourProfile() {
  cmsDeleteTransform(static_cast<cmsHTRANSFORM>(transform_));
}

void ColourProfile::Convert(const std::uint8_t* from, std::uint8_t* to, std::uint32_t count) const {
  cmsDoTransform(static_cast<cmsHTRANSFORM>(transform_), from, to, count);
}

void NaiveCmykToRgb(const std::uint8_t* from, std::uint8_t* to, std::uint32_t count,
                    bool inverted) {
  for (std::uint32_t i = 0; i < count; ++i) {
    unsigned clear[4];  // 255 where no ink
    for (int c = 0; c < 4; ++c) clear[c] = inverted ? from[4 * i + c] : 255u - from[4 * i + c];
    for (int c = 0; c < 3; ++c) {
      to[3 * i + c] = static_cast<std::uint8_t>((clear[c] * clear[3] + 127) / 255);
    }
  }
}
