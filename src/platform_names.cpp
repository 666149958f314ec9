// Names that every system takes: shared by both sides of the platform, so
// that a collection named on one system is named the same on the other.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform.h"

namespace trellim::platform {

namespace {

// The most bytes of UTF-8 a name is given: within what every file system
// takes in one name (255 bytes on Linux, 255 UTF-16 units on Windows), with
// room for a " (2)" that tells two names apart.
constexpr std::string_view::size_type name_limit = 200;

bool is_blank_or_dot(char c) {
  return c == ' ' || c == '.';
}

// `text` with each character no system takes in a name given its stand-in
// or left out.
std::string stood_in(std::string_view text) {
  std::string out;
  for (std::string_view::size_type i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ':' || c == '/' || c == '\\' || c == '|') {
      // "Mission: Impossible", "A / B" and "A:B" alike become "X - Y".
      if (!out.empty() && out.back() != ' ') {
        out.push_back(' ');
      }
      out.append("- ");
      while (i + 1 < text.size() && text[i + 1] == ' ') {
        ++i;
      }
    } else if (c == '"') {
      out.push_back('\'');
    } else if (c == '<' || c == '>' || c == '?' || c == '*' || c < 0x20 || c == 0x7F) {
      // left out
    } else if (c == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      ++i;  // a C1 control, U+0080 to U+009F
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  // Runs of blanks that a left-out character leaves become one.
  out.erase(
      std::unique(out.begin(), out.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
      out.end());
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  return out;
}

// Whether Windows takes `stem` (up to its first dot, blanks after it
// aside) for a device: CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9.
bool is_device_name(std::string_view stem) {
  std::string_view base = stem.substr(0, stem.find('.'));
  while (!base.empty() && base.back() == ' ') {
    base.remove_suffix(1);
  }
  const std::string name = upper(base);
  static constexpr std::array<std::string_view, 4> devices = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(devices.begin(), devices.end(), name) != devices.end()) {
    return true;
  }
  return name.size() == 4 && (name.starts_with("COM") || name.starts_with("LPT")) &&
         name[3] >= '0' && name[3] <= '9';
}

// `stem` cut to at most `limit` bytes, never inside a UTF-8 character.
std::string cut(std::string stem, std::string::size_type limit) {
  if (stem.size() <= limit) {
    return stem;
  }
  std::string::size_type end = limit;
  while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0U) == 0x80U) {
    --end;
  }
  stem.resize(end);
  return stem;
}

}  // namespace

std::string name_every_system_takes(std::string_view name, std::string_view ending) {
  std::string stem = stood_in(name);
  const auto trim = [&stem] {
    while (!stem.empty() && stem.front() == ' ') {
      stem.erase(stem.begin());
    }
    while (!stem.empty() && is_blank_or_dot(stem.back())) {
      stem.pop_back();
    }
  };
  trim();
  stem = cut(std::move(stem), name_limit - std::min(ending.size(), name_limit));
  trim();
  if (stem.empty()) {
    stem.assign(1, '_');
  }
  if (is_device_name(stem)) {
    // "NUL_.txt": Windows reads a device name up to the first dot.
    stem.insert(std::min(stem.find('.'), stem.size()), 1, '_');
  }
  return stem.append(ending);
}

}  // namespace trellim::platform
