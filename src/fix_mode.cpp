#include "fix_mode.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "collection_report.h"
#include "command_line.h"
#include "crc32.h"
#include "disk_mode.h"
#include "disk_side.h"
#include "fixed_image.h"
#include "image_header.h"
#include "known_cartridges.h"
#include "known_dumps.h"
#include "messages.h"
#include "output_file.h"
#include "platform.h"
#include "run.h"
#include "transfer.h"

namespace trellim {

namespace {

constexpr int status_succeeded = 0;
constexpr int status_failed = 1;

// The sizes of program and character data one image's data may be split
// into.
struct split {
  std::int64_t prg = 0;
  std::int64_t chr = 0;
  friend bool operator<(const split& a, const split& b) {
    return std::pair(a.prg, a.chr) < std::pair(b.prg, b.chr);
  }
  friend bool operator==(const split&, const split&) = default;
};

// Every pair of sizes that either list holds, once.
const std::vector<split>& listed_splits() {
  static const std::vector<split> splits = [] {
    std::set<split> found;
    for (std::size_t i = 0; i < known_list::count; ++i) {
      const std::uint32_t* const sizes = known_list::size_pairs[known_list::sizes[i]];
      found.insert({sizes[0], sizes[1]});
    }
    for (std::size_t i = 0; i < dump_list::count; ++i) {
      found.insert({dump_prg(i).size, dump_chr(i).size});
    }
    return std::vector<split>(found.begin(), found.end());
  }();
  return splits;
}

// The data as a list knows it: how it splits, and the list's entry.
struct identified {
  split sizes;  // cppcheck-suppress unusedStructMember ; read where the header is rebuilt
  std::optional<known_cartridge> known;
  std::optional<known_dump> dump;
};

std::optional<identified> look_up(const unsigned char* data, split sizes) {
  crc32 prg;
  crc32 chr;
  prg.update(data, static_cast<std::size_t>(sizes.prg));
  chr.update(data + sizes.prg, static_cast<std::size_t>(sizes.chr));
  const data_key prg_key{sizes.prg, prg.value()};
  const data_key chr_key{sizes.chr, chr.value()};
  if (std::optional<known_cartridge> known = find_known_cartridge(prg_key, chr_key)) {
    return identified{sizes, std::move(known), std::nullopt};
  }
  if (std::optional<known_dump> dump = find_known_dump(prg_key, chr_key)) {
    return identified{sizes, std::nullopt, std::move(dump)};
  }
  return std::nullopt;
}

// Looks the image's data up as a whole, as a set's data is: all of it, split
// as the header counts it or as any size pair of the lists; then, where the
// header counts less than there is, the part it counts.
std::optional<identified> identify_data(const unsigned char* data, std::int64_t length,
                                        split counted) {
  std::vector<std::int64_t> totals = {length};
  if (counted.prg + counted.chr < length) {
    totals.push_back(counted.prg + counted.chr);
  }
  for (const std::int64_t total : totals) {
    std::vector<split> tried;
    if (counted.prg + counted.chr == total && counted.prg > 0) {
      tried.push_back(counted);
    }
    const std::vector<split>& listed = listed_splits();
    std::copy_if(listed.begin(), listed.end(), std::back_inserter(tried), [&](const split& pair) {
      return pair.prg > 0 && pair.prg + pair.chr == total && !(pair == counted);
    });
    for (const split& sizes : tried) {
      // cppcheck-suppress useStlAlgorithm ; the first answer is the one given
      if (std::optional<identified> found = look_up(data, sizes)) {
        return found;
      }
    }
  }
  return std::nullopt;
}

// Byte 6's bits 0 to 3 of the rebuilt header: the mirroring and battery the
// lists give, else the old header's; the trainer always the old header's.
std::uint8_t layout_bits(const image_header& old, const std::optional<known_cartridge>& known,
                         const std::optional<known_dump>& dump) {
  listed_mirroring mirroring = listed_mirroring::not_said;
  bool battery = old.battery;
  if (known) {
    mirroring = known->mirroring;
    battery = known->battery;
  } else if (dump) {
    const bool from_cartridge = dump->origin.has_value();
    mirroring = from_cartridge ? dump->origin->mirroring : dump->mirroring;
    battery = from_cartridge ? dump->origin->battery : dump->battery;
  }
  bool vertical = old.vertical;
  bool four_screen = old.four_screen;
  if (mirroring != listed_mirroring::not_said) {
    four_screen = mirroring == listed_mirroring::four_screen;
    vertical = four_screen ? old.vertical : mirroring == listed_mirroring::vertical;
  }
  return static_cast<std::uint8_t>((vertical ? 0x01U : 0U) | (battery ? 0x02U : 0U) |
                                   (old.trainer ? 0x04U : 0U) | (four_screen ? 0x08U : 0U));
}

// The console a list gives the data: 0 for a NES or Famicom, 1 a Vs.
// System, 2 a PlayChoice-10; nothing where no list knows it.
std::optional<std::uint8_t> listed_console(const std::optional<known_cartridge>& known,
                                           const std::optional<known_dump>& dump) {
  if (known) {
    return known->nes2.console;
  }
  if (dump) {
    return dump->origin ? dump->origin->nes2.console : dump->console;
  }
  return std::nullopt;
}

// The timing a list gives the data from the regions it names: 0 NTSC, 1
// PAL; nothing where it only suggests one, or says another.
std::optional<std::uint8_t> listed_timing(const std::optional<known_cartridge>& known,
                                          const std::optional<known_dump>& dump) {
  const known_cartridge* cartridge =
      known ? &*known : (dump && dump->origin ? &*dump->origin : nullptr);
  std::uint8_t timing = 0;
  if (cartridge != nullptr && cartridge->timing == timing_basis::regions) {
    timing = cartridge->nes2.timing;
  } else if (cartridge == nullptr && dump && dump->timing_from == timing_basis::regions) {
    timing = dump->timing;
  } else {
    return std::nullopt;
  }
  return timing <= 1 ? std::optional<std::uint8_t>(timing) : std::nullopt;
}

// The new header's bytes, once the lists have spoken: byte 6's layout bits,
// what an old NES 2.0 header says that the lists do not, and in an iNES
// header the fields iNES 1.0 defines (byte 7 bits 0 and 1, byte 8, byte 9
// bit 0) as a clean old header says them; a flag the lists contradict
// (a Vs. System or PlayChoice-10 bit on data they know as another
// console's, PAL on data they know as NTSC's) is cleared, and the report's
// change lines say so.
ines_header::bytes_type finished_bytes(const run_state& state, const image_header& old,
                                       std::uint8_t layout, bool keep_old_nes2,
                                       const std::optional<known_cartridge>& known,
                                       const std::optional<known_dump>& dump) {
  ines_header::bytes_type bytes = state.nes_header.bytes();
  // NES 2.0 sets the battery bit for battery-backed RAM the lists know of.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0xF2U) | layout);
  if (keep_old_nes2) {
    bytes[7] = static_cast<std::uint8_t>((bytes[7] & 0xFCU) | (old.bytes[7] & 0x03U));
    // The old submapper is of the old number.
    if (!state.submapper_given && state.map_no == old.map_no) {
      bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x0FU) | (old.bytes[8] & 0xF0U));
    }
    std::copy(old.bytes.begin() + 10, old.bytes.end(), bytes.begin() + 10);
  } else if (old.nes2 && state.nes2) {
    // The Vs. System's hardware and the other ROMs after the data, which
    // no list gives.
    bytes[13] = old.bytes[13];
    bytes[14] = old.bytes[14];
  } else if (!state.nes2 && old.clean_ines) {
    const std::optional<std::uint8_t> console = listed_console(known, dump);
    const std::optional<std::uint8_t> timing = listed_timing(known, dump);
    const bool vs = old.vs_system && (!console || *console == 1);
    const bool playchoice = old.playchoice && (!console || *console == 2);
    const bool pal = old.pal && (!timing || *timing == 1);
    bytes[7] = static_cast<std::uint8_t>(bytes[7] | (vs ? 0x01U : 0U) | (playchoice ? 0x02U : 0U));
    bytes[8] = old.prg_ram;
    bytes[9] = static_cast<std::uint8_t>(bytes[9] | (pal ? 0x01U : 0U));
  }
  return bytes;
}

// A cartridge image: its header rebuilt as a conversion of its data as a set
// would build it.
int fix_cartridge(run_state& state, const image_file& image, const image_header& old) {
  const std::string name(state.pasofile);
  const auto size = static_cast<std::int64_t>(image.bytes.size());
  const auto offset = static_cast<std::int64_t>(data_offset(old));
  const std::int64_t follow = size - offset;
  const unsigned char* data = image.bytes.data() + offset;
  const split counted{*old.prg_size, *old.chr_size};
  const std::optional<identified> found = identify_data(data, follow, counted);
  const std::optional<known_cartridge> known = found ? found->known : std::nullopt;
  const std::optional<known_dump> dump = found ? found->dump : std::nullopt;
  const split sizes = found ? found->sizes : counted;
  const std::int64_t past = follow - sizes.prg - sizes.chr;

  state.prg_size = sizes.prg;
  state.chr_size = sizes.chr;
  state.names.prg = "the program data of " + name;
  state.names.chr = "the character data of " + name;
  const std::uint8_t layout = layout_bits(old, known, dump);
  // The battery letter, as NES 2.0's fields read it.
  const std::string battery_line = std::string(14, ' ') + ((layout & 0x02U) != 0 ? "E" : "");
  state.prm_line = parameter_line(reinterpret_cast<const unsigned char*>(battery_line.data()),
                                  battery_line.size());
  // An old NES 2.0 header says more than guesses would, where no list
  // knows the cartridge: its fields stand.
  const bool keep_old_nes2 = old.nes2 && !known && !(dump && dump->origin);
  state.nes2 = state.nes2 || old.nes2;
  state.nes_header.set_magic();
  if (state.nes2) {
    state.nes_header.set_nes2();
  }
  state.nes_header.apply_prm_line(state.prm_line, state.map_no);
  if (state.submapper_given) {
    state.nes_header.set_map_no(state.map_no, *state.submapper_given);
  }
  state.prg_exact = state.nes_header.set_prg_count(sizes.prg);
  state.chr_exact = state.nes_header.set_chr_count(sizes.chr);
  if (!state.map_no_from_list) {
    advise_on_units(messages::prg_units, state.names.prg, sizes.prg, prg_unit, state.prg_exact);
    advise_on_units(messages::chr_units, state.names.chr, sizes.chr, chr_unit, state.chr_exact);
  }
  const bool nes2 = state.nes2;
  state.nes2 = nes2 && !keep_old_nes2;
  if (!identify_as(state, known, dump)) {
    messages::print(messages::not_fixed, name);
    return status_failed;
  }
  state.nes2 = nes2;
  // A number given that the lists know otherwise: said in the report too,
  // for the image is repaired with it all the same.
  const std::optional<std::uint16_t> listed_number = known  ? known->map_no
                                                     : dump ? dump->map_no
                                                            : std::nullopt;
  if (!state.map_no_from_list && listed_number && *listed_number != state.map_no) {
    messages::print(messages::fix_number_contradicted,
                    {std::to_string(state.map_no), known ? known->title : dump->name,
                     std::to_string(*listed_number)});
  }
  // Data that no header can make load is not said to be repaired.
  if (sizes.prg == 0 || !state.prg_exact || !state.chr_exact) {
    if (sizes.prg == 0) {
      messages::print(messages::image_no_prg, name);
    } else if (state.map_no_from_list) {
      // auto said why already; a number given says it here.
    } else {
      report_units(messages::prg_units, state.names.prg, sizes.prg, prg_unit, state.prg_exact);
      report_units(messages::chr_units, state.names.chr, sizes.chr, chr_unit, state.chr_exact);
    }
    messages::print(messages::not_fixed, name);
    return status_failed;
  }

  image_header rebuilt = old;
  rebuilt.bytes = finished_bytes(state, old, layout, keep_old_nes2, known, dump);
  rebuilt = *read_image_header(rebuilt.bytes, image.bytes.size());
  const std::vector<std::string> changes = header_changes(old, rebuilt);
  for (const std::string& change : changes) {
    messages::print(messages::header_changed, {change});
  }
  if (rebuilt.bytes == old.bytes) {
    messages::print(messages::header_right);
  }
  if (past > 0) {
    messages::print(messages::data_past, {name, std::to_string(past)});
  }
  if (rebuilt.bytes == old.bytes) {
    // Into another folder, the collection holds it all the same.
    if (state.plan != nullptr && state.plan->copy_when_right) {
      return replace_image(state, image, rebuilt.bytes, messages::copied);
    }
    if (!messages::deliver()) {
      return status_failed;
    }
    messages::print(messages::already_right, name);
    if (state.outcome != nullptr) {
      state.outcome->result = set_result::already_right;
      state.outcome->image = name;
    }
    return status_succeeded;
  }
  return replace_image(state, image, rebuilt.bytes, messages::fixed);
}

// Where each side goes in the .fds: where its block 1 puts it (disk 1 side
// A first), where those places are all different, in order and within four
// sides; else one after the other.
std::vector<std::size_t> side_places(const std::vector<disk_side>& sides) {
  std::vector<std::size_t> places;
  for (const disk_side& side : sides) {
    const std::size_t place = std::size_t{side.info.disk} * 2 + side.info.side;
    if (side.info.side > 1 || place > 3 || (!places.empty() && place <= places.back())) {
      places.clear();
      break;
    }
    places.push_back(place);
  }
  if (places.empty()) {
    for (std::size_t i = 0; i < sides.size(); ++i) {
      places.push_back(i);
    }
  }
  return places;
}

// The names the report gives an old disk image's sides ("game.NES, side
// A"), with the .fds it becomes.
file_set_names side_labels(const std::string& image) {
  file_set_names labels(image);
  labels.fds = fixed_fds_name(image);
  static constexpr const char* letters[] = {"A", "B", "C", "D"};
  for (std::size_t i = 0; i < labels.disk.size(); ++i) {
    labels.disk[i] = image + ", side " + letters[i];
  }
  return labels;
}

// Reads each side of an old disk image as --fds reads a disk file, into
// `read`. Returns the message that ends the run where the reader refuses
// one, else nothing.
std::string read_sides(const std::vector<unsigned char>& image,
                       const std::vector<old_disk_side>& found, const file_set_names& labels,
                       std::vector<disk_side>& read) {
  for (std::size_t i = 0; i < found.size(); ++i) {
    const auto first = image.begin() + static_cast<std::ptrdiff_t>(found[i].offset);
    const std::vector<unsigned char> bytes(first,
                                           first + static_cast<std::ptrdiff_t>(found[i].size));
    disk_side side = read_disk_side(bytes, static_cast<std::int64_t>(bytes.size()), std::nullopt);
    if (!side.refusal.empty()) {
      return messages::filled(messages::not_a_disk_side, {labels.disk[i], side.refusal});
    }
    read.push_back(std::move(side));
  }
  return {};
}

// The character data an image's header counts, in bytes.
std::int64_t chr_size(const std::vector<unsigned char>& image) {
  const std::optional<image_header> header = read_image_header(image);
  return header && header->chr_size ? *header->chr_size : 0;
}

// An image in the old disk layout: its sides, each read as --fds reads a
// disk file, into IMAGE.fds; the image itself stays as it was.
int fix_disk_image(run_state& state, const image_file& image,
                   const std::vector<old_disk_side>& found) {
  const std::string name(state.pasofile);
  const file_set_names labels = side_labels(name);
  std::vector<disk_side> read;
  if (const std::string refusal = read_sides(image.bytes, found, labels, read); !refusal.empty()) {
    messages::print(refusal);
    return status_failed;
  }
  const std::vector<std::size_t> places = side_places(read);
  disk_sides sides;
  for (std::size_t i = 0; i < read.size(); ++i) {
    sides.file_size[places[i]] = static_cast<std::int64_t>(found[i].size);
    sides.side[places[i]] = std::move(read[i]);
  }
  std::vector<platform::file_identity> inputs;
  if (image.identity) {
    inputs.push_back(*image.identity);
  }
  // A .fds there already may hold a game's saves: it is replaced by no
  // repair, which takes another name beside it unless the file there holds
  // the very bytes the repair makes.
  output_plan beside;
  if (state.plan == nullptr) {
    state.plan = &beside;
  }
  state.image_identity = image.identity;
  const std::string fds = planned_name(state, labels.fds);
  output_file output;
  if (!create_output(state, output, fds, inputs)) {
    return status_failed;
  }
  crc32 checksum;
  const bool written = write_fds_sides(labels, sides, output.stream(), checksum);
  if (chr_size(image.bytes) > 0) {
    messages::print(messages::chr_left_out, "the character data of " + name);
  }
  if (written) {
    note_disk(state, report_disk(sides, checksum.value()));
  }
  const int status = finish_output(state, output, written, fds);
  if (status == status_succeeded) {
    messages::advise(messages::advice_bios, {});
  }
  return status;
}

// What an image is: the message that refuses it, or its header and, for
// the old disk layout, its sides.
struct image_kind {
  std::string refusal;
  std::optional<image_header> header;
  std::optional<std::vector<old_disk_side>> sides;
};

image_kind kind_of(const std::vector<unsigned char>& image, const std::string& name) {
  image_kind kind;
  kind.header = read_image_header(image);
  if (!kind.header) {
    const auto starts = [&image](std::string_view text) {
      return image.size() >= text.size() && std::equal(text.begin(), text.end(), image.begin());
    };
    kind.refusal = messages::filled(
        messages::not_an_image,
        {name, image.size() < nes_header_size ? "it is shorter than the 16-byte header"
               : starts("FDS\x1A") || starts("\x01*NINTENDO-HVC*")
                   ? "it is a disk image (.fds) already, which emulators load as it is"
                   : "it does not start with NES and 0x1A"});
    return kind;
  }
  const image_header& header = *kind.header;
  kind.sides = find_old_disk_sides(image, header);
  if (kind.sides) {
    if (kind.sides->empty()) {
      kind.refusal =
          messages::filled(messages::not_an_image,
                           {name, "its byte 4 counts " + std::to_string(header.bytes[4] / 4) +
                                      " disk sides, which cannot be told apart in it"});
    }
    return kind;
  }
  const std::int64_t follow =
      static_cast<std::int64_t>(image.size()) - static_cast<std::int64_t>(data_offset(header));
  if (!header.prg_size || !header.chr_size || *header.prg_size + *header.chr_size > follow) {
    const std::string counted = header.prg_size && header.chr_size
                                    ? std::to_string(*header.prg_size + *header.chr_size)
                                    : std::string("more");
    kind.refusal =
        messages::filled(messages::image_cut_short,
                         {name, counted, std::to_string(std::max<std::int64_t>(follow, 0))});
  }
  return kind;
}

}  // namespace

int fix_image(run_state& state, const char* map_no) {
  if (!take_map_no(state, map_no)) {
    return status_failed;
  }
  const std::string name(state.pasofile);
  const std::optional<image_file> image = read_image(name);
  if (!image) {
    return status_failed;
  }
  messages::print_report(name, static_cast<std::int64_t>(image->bytes.size()));
  const image_kind kind = kind_of(image->bytes, name);
  if (!kind.refusal.empty()) {
    messages::print(kind.refusal);
    return status_failed;
  }
  if (kind.sides) {
    // A .fds has no header: a number or --nes2 change nothing in it.
    if (state.nes2 || !state.map_no_from_list) {
      messages::print(
          messages::disk_image_options,
          {state.nes2 && !state.map_no_from_list ? "--nes2 and map-no " + std::string(map_no)
           : state.nes2                          ? std::string("--nes2")
                                                 : "map-no " + std::string(map_no)});
    }
    return fix_disk_image(state, *image, *kind.sides);
  }
  return fix_cartridge(state, *image, *kind.header);
}

int fix_images(const command_line& given, const output_plan* plan) {
  // A dry run of --fix alone is a plan of its own: every image in its place.
  output_plan dry_run;
  dry_run.dry_run = true;
  if (plan == nullptr && given.dry_run) {
    plan = &dry_run;
  }
  if (given.names.size() == 1) {
    return run_one_image(given, given.names.front(), plan, nullptr);
  }
  int status = status_succeeded;
  collection_counts counts;
  for (const char* const image : given.names) {
    run_outcome outcome;
    const int image_status = run_one_image(given, image, plan, &outcome);
    status = std::max(status, image_status);
    counts.add(image_status == status_succeeded ? outcome.result : set_result::failed);
    messages::print("\n");
  }
  messages::print(summary_line(counts, true, given.dry_run));
  return status;
}

std::string fixed_fds_name(const std::string& image) {
  const std::string::size_type folder = platform::folder_length(image);
  const std::string::size_type dot = image.rfind('.');
  const bool ending = dot != std::string::npos && dot > folder;
  return image.substr(0, ending ? dot : image.size()) + ".fds";
}

image_look_up look_up_image(const std::vector<unsigned char>& image, const std::string& name) {
  image_look_up found;
  const image_kind kind = kind_of(image, name);
  found.stops_with = kind.refusal;
  found.disk = kind.sides.has_value();
  if (!found.stops_with.empty()) {
    return found;
  }
  if (kind.sides) {
    std::vector<disk_side> read;
    found.stops_with = read_sides(image, *kind.sides, side_labels(name), read);
    return found;
  }
  const image_header& header = *kind.header;
  const auto offset = static_cast<std::int64_t>(data_offset(header));
  if (const std::optional<identified> data =
          identify_data(image.data() + offset, static_cast<std::int64_t>(image.size()) - offset,
                        {*header.prg_size, *header.chr_size})) {
    found.known = data->known;
    found.dump = data->dump;
  }
  return found;
}

}  // namespace trellim
