// What the page says of a set as the converter described it: the files
// found, a file a conversion would stop for and what it is for, what would
// stop a run, what the lists say of a cartridge, and of a disk set what
// Convert makes and which disk it is. Words only: every fact is the
// converter's (worker.js's describe). `pickedName(name)` gives a file's name
// as it was picked.
const pageDescribe = (() => {
  'use strict';

  function describeSet(set, pickedName) {
    if (set.image) {
      return describeImage(set);
    }
    const found = set.files.filter((file) => file.status === 'found').map((file) => pickedName(file.name));
    const lines = [{
      text: `Set "${set.base}": ${found.length > 0 ? `found ${found.join(', ')}` : 'none of its files found'}.`,
    }];
    for (const file of set.files.filter((entry) => entry.status === 'unreadable')) {
      lines.push({ kind: 'fail', text: `${file.name} is there but cannot be read.` });
    }
    if (set.stops_at) {
      let text = `${set.stops_at} is missing: a conversion would stop for want of it. Pick it too.`;
      if (set.disk && set.stops_at.endsWith('.dka')) {
        text = 'A disk set needs at least one of its disk files (.dka to .dkd), and none was picked.';
      } else if (/\.prm$/.test(set.stops_at)) {
        text = `${set.stops_at} is missing: every set needs its parameter file, whose first line ` +
               'holds the mirroring and battery letters (an empty file is a valid default). ' +
               'Pick it too, or make one.';
      }
      lines.push({ kind: 'fail', text });
    }
    if (set.stops_with) {
      lines.push({ kind: 'fail', text: `A conversion would stop with "${set.stops_with}": this set cannot be converted as it is.` });
    }
    if (set.too_large) {
      lines.push({ kind: 'fail', text: tooLargeText(set.too_large) });
    }
    if (set.disk) {
      lines.push(...describeDisk(set, pickedName));
    } else {
      lines.push(...describeListed(set));
    }
    return lines;
  }

  // What the lists say of a cartridge's data.
  function describeListed(set) {
    const lines = [];
    if (set.known && set.known.boards) {
      lines.push({
        kind: 'note',
        text: `Known cartridge: ${set.known.title}; the list gives this data ${set.known.boards}: choose one.`,
      });
    } else if (set.known) {
      lines.push({
        kind: 'ok',
        text: `Known cartridge: ${set.known.title}, board ${set.known.board}` +
              (set.known.map_no === null ? ', with no mapper number in the list: choose one.'
                                         : `, mapper number ${set.known.map_no}.`),
      });
      if (set.known.bad) {
        lines.push({ kind: 'note', text: 'The list marks its data a bad dump: the data may not be what the cartridge holds, and the image may not run.' });
      }
    } else if (set.dump) {
      lines.push({
        kind: 'ok',
        text: `Known dump: ${set.dump.name}, in the list of dumps` +
              (set.dump.map_no === null ? ', with no mapper number: choose one.'
                                        : `, mapper number ${set.dump.map_no}` +
                                          (set.dump.from ? ` (from ${set.dump.from}).` : '.')),
      });
      if (set.dump.standing) {
        lines.push({ kind: 'note', text: `The list calls it ${set.dump.standing}.` });
      }
    } else if (set.known === false && !set.stops_with) {
      lines.push({ text: 'Not in the list of known cartridges nor in the list of dumps: choose the mapper number yourself.' });
    }
    return lines;
  }

  // What the page says of an image made before: what Convert does with it,
  // what would stop the repair, and what the lists say of its data.
  function describeImage(set) {
    if (set.stops_with) {
      return [
        { text: `Image "${set.base}": picked as an image made before (.nes), which Convert would repair.` },
        { kind: 'fail', text: `A repair would stop with "${set.stops_with}": this file cannot be repaired.` },
      ];
    }
    const lines = [{
      text: set.disk
        ? `Image "${set.base}": an old disk image, the disk sides behind an iNES header. Convert ` +
          `makes ${set.fds_name} of it, the image emulators load disk games from; the image itself ` +
          'stays as it is.'
        : `Image "${set.base}": an iNES image made before. Convert repairs its header from the ` +
          'lists, as a conversion of its set would build it; its data stays as it is.',
    }];
    if (set.too_large) {
      lines.push({ kind: 'fail', text: tooLargeText(set.too_large) });
    }
    if (!set.disk) {
      lines.push(...describeListed(set));
    }
    return lines;
  }

  // What the page says of a disk set: what Convert makes of it, and what the
  // list of disks or the disk's block 1 says.
  function describeDisk(set, pickedName) {
    const lines = [{
      text: 'A disk set: Convert writes its .fds image, which emulators load disk games from ' +
            'and run with your own copy of the console\'s disk BIOS (disksys.rom), which this ' +
            'page does not ship. No mapper number is needed; type one (0 is usual) only for the ' +
            'old iNES disk image instead.',
    }];
    const game = set.disk_game;
    if (!game) {
      return lines;
    }
    if (game.refusal) {
      lines.push({
        kind: 'fail',
        text: `${pickedName(game.refused_file)} is not a disk side that a .fds can hold ` +
              `(${game.refusal}): only the old iNES disk image can be made, with a mapper number.`,
      });
    } else if (game.title) {
      lines.push({ kind: 'ok', text: `Known disk: ${game.title}, serial ${game.serial}.` });
      if (game.bad) {
        lines.push({ kind: 'note', text: 'The list of disks calls it a known bad dump: the image may not run as the disk was sold.' });
      }
    } else {
      lines.push({ text: `Not in the list of known disks. Its block 1: ${game.block1}.` });
      if (game.probably) {
        lines.push({ kind: 'note', text: `Probably ${game.probably}, its data changed since (a disk keeps its saves).` });
      }
    }
    return lines;
  }

  // What the page says of a set whose image is more than a browser can
  // hold; a retry cannot help.
  function tooLargeText({ bytes, limit }) {
    const number = (value) => value.toLocaleString('en-US');
    return `The image would be ${number(bytes)} bytes, more than a browser can hold (at most ` +
           `${number(limit)}): convert this set with the command-line converter, which has no such limit.`;
  }

  return { describeSet, tooLargeText };
})();
