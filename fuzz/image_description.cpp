// Image descriptions of the skin's layouts ("file='Login/close.png' dest='0,0,20,20' ..."), read
// as the window kit reads them. Every path that DescribeFile can name must read back unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "base/Text.h"
#include "kit/ImageDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The layout's text as the kit holds it, and each byte as one character so that every
  // character value reaches the reader, not only those that valid UTF-8 gives.
  const std::wstring text = orrin::base::Utf8ToWide(bytes);
  const std::wstring widened(bytes.begin(), bytes.end());
  for (const std::wstring& description : {text, widened}) {
    const orrin::kit::ImageDescription image = orrin::kit::ImageDescription::Parse(description);
    ORRIN_FUZZ_CHECK(image.file.size() <= description.size());
    const std::wstring named = orrin::kit::ImageDescription::DescribeFile(description);
    if (!named.empty()) {
      ORRIN_FUZZ_CHECK(orrin::kit::ImageDescription::Parse(named).file == description);
    }
  }
  return 0;
}
