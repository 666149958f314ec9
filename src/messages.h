// Every text the converter prints, and the one way they reach standard
// output. In the texts, "\n" goes out as the platform's line end, "%s" stands
// for a file name as the run built it (or the mapper number as given) and
// "%ld" for a byte count. Every blank counts.
#pragma once

#include <cstdint>
#include <string_view>

namespace trellim::messages {

inline constexpr std::string_view usage = " trellim pasofile map-no \n\n";
inline constexpr std::string_view banner = "\nZelvony v1.1b \n\n";

// Texts that end a run.
inline constexpr std::string_view map_no_out_of_range =
    "map-no:%s not a number from 0 to 255 \n\n <BR> \n\n";
inline constexpr std::string_view prm_not_found = " file:%s not found \n\n <BR> \n\n";
inline constexpr std::string_view not_found = "file:%s not found \n\n <BR> \n\n";
inline constexpr std::string_view cannot_be_read = "file:%s cannot be read \n\n <BR> \n\n";
inline constexpr std::string_view is_empty = "file:%s is empty \n\n <BR> \n\n";
inline constexpr std::string_view too_large = "file:%s too large \n\n <BR> \n\n";
inline constexpr std::string_view cannot_be_created = "file:%s cannot be created \n\n <BR> \n\n";

// A missing character-data file; the run goes on without it.
inline constexpr std::string_view chr_not_found = "%s not found \n";

inline constexpr std::string_view report = "file : %s   get_len : %ld byte \n";
inline constexpr std::string_view write_error = "Write Error \n";
inline constexpr std::string_view read_error = "Read Error \n";
inline constexpr std::string_view created = "\nFile : %s  Created  \n";
inline constexpr std::string_view not_created = "\nFile : %s  not created  \n";

// Prints `text` as it stands.
void print(std::string_view text);
// Prints `text` with its "%s" replaced by `name`. The name is never read as a
// format, so a '%' in it is printed as it is.
void print(std::string_view text, std::string_view name);
// Prints the report line of one copied file.
void print_report(std::string_view name, std::int64_t get_len);
// Writes out every text printed so far. Returns false when any of it could
// not be delivered.
[[nodiscard]] bool deliver();

}  // namespace trellim::messages
