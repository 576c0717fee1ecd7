/*
 * Turns a control's image text into an ImageDescription. Text without '=' is a bare file name;
 * otherwise Parse walks key='value' pairs and Apply stores each known key. DescribeFile builds the
 * quoted file pair that Parse reads back.
 */
#include "kit/ImageDescription.h"

#include "kit/AttributeValues.h"

namespace orrin::kit {

namespace {

// Strips spaces and tabs at both ends; text that is all blank gives an empty view.
std::wstring_view Trim(std::wstring_view text) {
  const auto first = text.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// A value that fails to parse sets the field to its default (mask 0, fade 255, flags false)
// instead of keeping an earlier value given for the same key.
void Apply(ImageDescription& image, std::wstring_view key, std::wstring_view value) {
  if (key == L"file") {
    image.file = std::wstring(value);
  } else if (key == L"dest") {
    image.dest = ParseRect(value);
  } else if (key == L"source") {
    image.source = ParseRect(value);
  } else if (key == L"corner") {
    image.corner = ParseRect(value);
  } else if (key == L"mask") {
    image.mask = ParseColor(value).value_or(0);
  } else if (key == L"fade") {
    image.fade = ParseInt(value).value_or(255);
  } else if (key == L"hole") {
    image.hole = ParseBool(value).value_or(false);
  } else if (key == L"xtiled") {
    image.xTiled = ParseBool(value).value_or(false);
  } else if (key == L"ytiled") {
    image.yTiled = ParseBool(value).value_or(false);
  }
}

}  // namespace

std::wstring ImageDescription::DescribeFile(std::wstring_view path) {
  const bool hasSingle = path.find(L'\'') != std::wstring_view::npos;
  const bool hasDouble = path.find(L'"') != std::wstring_view::npos;
  if (hasSingle && hasDouble) {
    return {};
  }
  // The path is wrapped in the quote it does not contain, so the closing quote Parse looks for
  // cannot occur inside it: a path holding o'neil is quoted with ".
  const wchar_t quote = hasSingle ? L'"' : L'\'';
  return L"file=" + std::wstring(1, quote) + std::wstring(path) + std::wstring(1, quote);
}

ImageDescription ImageDescription::Parse(std::wstring_view text) {
  ImageDescription image;
  text = Trim(text);
  if (text.find(L'=') == std::wstring_view::npos) {
    image.file = std::wstring(text);
    return image;
  }
  size_t at = 0;
  while (at < text.size()) {
    const size_t equals = text.find(L'=', at);
    // An '=' at the very end ends parsing; pairs applied before it stay.
    if (equals == std::wstring_view::npos || equals + 1 >= text.size()) {
      break;
    }
    const wchar_t quote = text[equals + 1];
    if (quote != L'\'' && quote != L'"') {
      break;
    }
    // There are no escapes: the first matching quote closes the value, so a value cannot hold its
    // own quote character.
    const size_t close = text.find(quote, equals + 2);
    if (close == std::wstring_view::npos) {
      break;
    }
    // The key is everything from the end of the previous pair up to '=', trimmed, so spaces
    // between pairs are allowed; "file='a.png' fade='128'" applies file=a.png, then fade from the
    // key " fade".
    Apply(image, Trim(text.substr(at, equals - at)), text.substr(equals + 2, close - equals - 2));
    at = close + 1;
  }
  return image;
}

}  // namespace orrin::kit
