/*
 * Finds what a missing set's folder holds instead. One path probes the set's data files by opening
 * them; the other lists the folder, keeps parameter files whose names lie within a small edit
 * distance of the wanted one, and puts the folder part back on.
 */
#include "set_search.h"

#include <algorithm>
#include <cstddef>

#include "platform.h"
#include "transfer.h"

namespace trellim {

namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The edit distance between `a` and `b` without regard to ASCII letter
// case, counted up to `limit` + 1.
std::size_t distance(std::string_view a, std::string_view b, std::size_t limit) {
  // Each surplus character costs at least one edit, so a length gap above the limit settles the
  // answer without the table.
  if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > limit) {
    return limit + 1;
  }
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // One row serves as the whole table: row[j] holds the previous row's value until overwritten,
    // and diagonal keeps the previous row's value at j - 1, which is already replaced.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min(
          {row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string data_file_found(const file_set_names& names) {
  const auto there = [](const std::string& file) {
    // A file that exists but cannot be opened still counts as there.
    return open_input(file).status != platform::open_status::not_found;
  };
  if (there(names.prg)) {
    return names.prg;
  }
  if (there(names.chr)) {
    return names.chr;
  }
  const auto* const found = std::find_if(names.disk.begin(), names.disk.end(), there);
  return found == names.disk.end() ? std::string() : *found;
}

std::vector<std::string> similar_sets(std::string_view base,
                                      const std::vector<std::string>& entries) {
  constexpr std::size_t most = 5;
  // At limit 0 only names differing in letter case pass: "abc" finds "ABC.prm" but not "abd.prm".
  const std::size_t limit = base.size() >= 4 ? 2 : 0;
  std::vector<std::string> sorted = entries;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> found;
  for (const std::string& entry : sorted) {
    const std::string cut = cut_prm_ending(entry);
    if (cut.size() == entry.size() || cut == base) {
      continue;
    }
    if (distance(base, cut, limit) <= limit) {
      found.push_back(entry);
      // These are the first five in sorted order, not the five closest.
      if (found.size() == most) {
        break;
      }
    }
  }
  return found;
}

std::vector<std::string> similar_sets_here(const file_set_names& names) {
  const std::string::size_type folder = platform::folder_length(names.base_name);
  std::vector<std::string> found = similar_sets(std::string_view(names.base_name).substr(folder),
                                                platform::folder_entries(names.base_name));
  for (std::string& name : found) {
    name.insert(0, names.base_name.substr(0, folder));
  }
  return found;
}

}  // namespace trellim
