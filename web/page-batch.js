// A whole collection at once: the list of the picked sets, each with what
// the converter says of it, and Convert all, which converts them one after
// the other in the worker and offers one ZIP: every image under its own
// name (with its folder's path where two would have one name), and
// report.txt, every run's report in order as the converter printed it.
//
// An image made before (a .nes that is no set's own earlier image) is
// repaired (trellim --fix) into the same ZIP, under its own name, or the
// .fds of an old disk image, and takes its number as a set does.
//
// Which number a set takes: a disk set none, for it becomes its .fds image
// (trellim --fds); where the lists give one, the converter finds it again
// (the number "auto", so that its report says where it came from);
// otherwise the number typed in the set's own field in the table, else the
// one typed in the mapper field above, which fills only the sets' fields
// left empty; otherwise the set is skipped, listed as needing a number.
// Nothing is guessed: a set converted under a number the person gave says
// so, in its row and in report.txt, and so does a set that was skipped. A set that
// cannot be converted as it is (a file missing, a size the header cannot
// hold) is run all the same, so that the converter says why in its own
// words. A set that fails is listed with the converter's message, and the
// rest go on.
const pageBatch = (() => {
  'use strict';

  const element = (id) => document.getElementById(id);
  const section = element('batch');
  const body = element('batch-sets');
  const decoder = new TextDecoder();
  let rows = [];  // one for each set listed: { entry, cells, image, field }
  let onNumber = () => {};  // told when a set's own number changes

  // What the lists and the converter say of a set, in a few words, and the
  // number the lists give (null for none).
  function identified(entry) {
    const answer = entry.description;
    if (!answer) {
      return { game: 'being read', listed: null };
    }
    const { set } = answer;
    let game;
    let listed = null;
    if (set.image && (set.disk || set.stops_with)) {
      game = set.stops_with ? `an image; a repair would stop with "${set.stops_with}"`
        : `an old disk image: it becomes ${set.fds_name}`;
      return { game, listed };
    }
    if (set.disk) {
      const disk = set.disk_game;
      game = disk && disk.title ? `a disk set: ${disk.title}${disk.bad ? ', a bad dump' : ''}`
        : disk && disk.refusal ? `a disk set; ${disk.refused_file}: ${disk.refusal}`
          : 'a disk set, not in the list of disks';
    } else if (set.known && set.known.boards) {
      game = `${set.known.title}, on ${set.known.boards}`;
    } else if (set.known) {
      game = set.known.title + (set.known.map_no === null ? ', no number in the list' : '') +
             (set.known.bad ? '; marked a bad dump in the list' : '');
      listed = set.known.map_no;
    } else if (set.dump) {
      game = set.dump.name + (set.dump.map_no === null ? ', no number in the list' : '') +
             (set.dump.standing ? `; the list calls it ${set.dump.standing}` : '');
      listed = set.dump.map_no;
    } else if (set.known === false) {
      game = 'not in the lists';
    } else {
      game = 'not identified';
    }
    if (set.stops_at) {
      game += `; ${set.stops_at} missing`;
    } else if (set.stops_with) {
      game += `; a run would stop with "${set.stops_with}"`;
    }
    if (answer.tooLarge) {
      game += '; more than a browser can hold';
    }
    return { game: set.image ? `an image of ${game}` : game, listed };
  }

  // Whether `entry` is a set whose number only the person can give.
  function needsNumber(entry) {
    if (!entry.description) {
      return false;
    }
    const { set } = entry.description;
    return !set.disk && identified(entry).listed === null && !set.stops_at && !set.stops_with;
  }

  // The number `entry` is converted with, or null when it needs one; `typed`
  // is the number the person gave in the mapper field, or ''.
  function numberFor(entry, typed) {
    const { set } = entry.description;
    const { listed } = identified(entry);
    // A disk set becomes its .fds image, which needs no number, and so does
    // an old disk image, repaired (trellim --fix).
    if (set.disk) {
      return set.image ? 'auto' : 'fds';
    }
    if (listed !== null) {
      return 'auto';
    }
    const own = (entry.ownNumber || '').trim();
    if (own !== '') {
      return own;
    }
    if (typed !== '') {
      return typed;
    }
    return set.stops_at || set.stops_with ? 'auto' : null;
  }

  // Where the number of a set converted under `number` came from, in the
  // page's words; empty where a list gave it or none was needed.
  function given(entry, number) {
    return needsNumber(entry) && number !== null ? `number ${number} given, not from a list` : '';
  }

  function cell(text, kind) {
    const node = document.createElement('td');
    node.textContent = text;
    if (kind) {
      node.className = kind;
    }
    return node;
  }

  function numberText(entry, typed) {
    if (!entry.description) {
      return '';
    }
    const number = numberFor(entry, typed);
    const { listed } = identified(entry);
    if (number === 'fds' || (entry.image && entry.description.set.disk)) {
      return 'none: a .fds';
    }
    return listed !== null ? `${listed}, from the lists` : '';
  }

  // The number cell: for a set only the person can number, a field of its
  // own, which shows the mapper field's number where it is left empty.
  function numberCell(row, typed) {
    const { entry, cells } = row;
    if (!needsNumber(entry)) {
      row.field = null;
      cells.number.replaceChildren(numberText(entry, typed));
      return;
    }
    if (!row.field) {
      const field = document.createElement('input');
      field.type = 'text';
      field.inputMode = 'numeric';
      field.autocomplete = 'off';
      field.className = 'number';
      field.setAttribute('aria-label', `Mapper number for ${entry.label}`);
      field.value = entry.ownNumber || '';
      field.addEventListener('input', () => {
        entry.ownNumber = field.value;
        onNumber();
      });
      row.field = field;
      cells.number.replaceChildren(field);
    }
    row.field.placeholder = typed !== '' ? typed : 'needed';
  }

  // Lists `sets` (the page's: { label, description }), with the number each
  // would take; hidden for fewer than two.
  function show(sets, typed) {
    clear();
    rows = sets.map((entry) => {
      const row = document.createElement('tr');
      const cells = {
        set: cell(entry.label, 'set'),
        game: cell(identified(entry).game),
        number: cell(''),
        result: cell(''),
      };
      row.append(cells.set, cells.game, cells.number, cells.result);
      const listed = { entry, cells, row, field: null };
      numberCell(listed, typed);
      return listed;
    });
    body.replaceChildren(...rows.map((row) => row.row));
    section.hidden = sets.length < 2;
  }

  // The number column again, after the mapper field changed.
  function renumber(typed) {
    for (const row of rows) {
      numberCell(row, typed);
    }
  }

  // `listener` is told whenever a set's own number is typed.
  function whenNumbered(listener) {
    onNumber = listener;
  }

  // Forgets every result, and the images the table offered for preview.
  function clear() {
    for (const row of rows) {
      row.image = null;
      row.cells.result.replaceChildren();
      row.cells.result.className = '';
    }
  }

  function result(row, kind, text, image = null) {
    row.cells.result.className = kind;
    row.cells.result.textContent = text;
    row.image = image;
    // A .fds never runs in the preview: no button that could only say so.
    if (image && !image.disk) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'small';
      button.textContent = 'Preview';
      button.setAttribute('aria-label', `Preview ${image.name}`);
      button.addEventListener('click', () => {
        pagePreview.start(image.blob, image.name, image.disk, image);
        element('preview-heading').scrollIntoView({ block: 'nearest' });
      });
      row.cells.result.append(' ', button);
    }
  }

  // The names of the images in the archive: each image's own name, saved as
  // the page saves a download, except where two would share one (letter
  // case aside, as many file systems see it): those keep their folder's
  // path, and a number if that is not enough.
  function archiveNames(planned, titles) {
    // Names one folder can hold once: the same after Unicode normalisation
    // (café in NFC and in NFD, one name on macOS) and case folding (σ and
    // ς, one name on Windows and macOS).
    const key = (name) => name.normalize('NFC').toUpperCase().toLowerCase();
    // By title, the converter's name for it (trellim --all --titles); a set
    // no list names keeps its own.
    const own = planned.map(({ row, number }) => pageResult.savedName(
      titles && row.entry.description.titleName ? row.entry.description.titleName
        : number === 'fds' || (row.entry.image && row.entry.description.set.disk)
          ? row.entry.description.fdsName : row.entry.description.outputName));
    const counts = new Map();
    for (const name of own) {
      counts.set(key(name), (counts.get(key(name)) || 0) + 1);
    }
    const taken = new Set(['report.txt', 'report.csv']);
    return planned.map(({ row }, i) => {
      let name = own[i];
      if (counts.get(key(name)) > 1 && row.entry.folder) {
        name = `${row.entry.folder.split('/').map(pageResult.savedName).join('/')}/${name}`;
      }
      const ending = name.match(/\.[^./]*$/)?.[0] ?? '';
      for (let n = 2; taken.has(key(name)); ++n) {
        name = `${name.slice(0, name.length - ending.length).replace(/ \(\d+\)$/, '')} (${n})${ending}`;
      }
      taken.add(key(name));
      return name;
    });
  }

  // The archive's own name: the folder every set came from, else "images".
  function archiveName() {
    const tops = new Set(rows.map((row) => row.entry.folder.split('/')[0]));
    const [top] = tops;
    return `${tops.size === 1 && top ? top : 'images'}.zip`;
  }

  const unloadable = (advice) => advice.includes('will not load as it stands');

  // Converts every listed set that can be, one after the other, through
  // `convert(entry, mapNo, onProgress)` (the worker's conversion, which
  // answers as the worker does); `current()` says whether the batch is
  // still wanted; `onProgress(done, total)` is told of the bytes read;
  // `limit` is the most bytes a browser holds in one Blob, which the ZIP
  // must not pass.
  // Resolves to { archive (a Blob), name, report, counts }, or throws
  // what a request threw (a cancelled one included).
  async function run({ typed, convert, current, onProgress, limit, titles, tabulate }) {
    clear();
    const planned = [];
    const counts = { converted: 0, skipped: 0, failed: 0 };
    // What the page decided for the sets, said after the reports in report.txt.
    const notes = [];
    // Each set's row of report.csv: the run's own, or why the page passed
    // it over; in the table's order.
    const csvRows = new Map();
    for (const row of rows) {
      const number = numberFor(row.entry, typed);
      if (number === null) {
        result(row, 'note', 'Skipped: needs a number: no list gives one. Type it in its field, then ' +
                            'Convert all again.');
        notes.push(`${row.entry.label}: skipped: no list gives its mapper number, and none was given`);
        csvRows.set(row, { set: row.entry.label, reason: 'skipped: no list gives its mapper number, and none was given' });
        ++counts.skipped;
      } else if (row.entry.description.tooLarge) {
        result(row, 'fail', 'Not converted: the image would be more than a browser can hold; convert ' +
                            'this set with the command-line converter.');
        csvRows.set(row, { set: row.entry.label, reason: 'the image would be more than a browser can hold' });
        ++counts.failed;
      } else {
        planned.push({ row, number });
        row.cells.result.textContent = 'waiting';
      }
    }
    const names = archiveNames(planned, titles);
    const total = planned.reduce((sum, { row }) => sum + row.entry.description.size, 0);
    const archive = zipArchive.create(limit);
    const reports = [];
    let reportBytes = 0;
    let done = 0;
    for (const [i, plan] of planned.entries()) {
      const { row } = plan;
      row.cells.result.textContent = 'converting';
      const answer = await convert(row.entry, plan.number, (progress) => onProgress(done + progress.done, total),
                                   { set: row.entry.label, image: names[i] });
      if (!current()) {
        throw new converterWorker.Cancelled();
      }
      done += row.entry.description.size;
      onProgress(done, total);
      if (answer.type === 'refused') {
        result(row, 'fail', 'Not converted: the image would be more than a browser can hold.');
        csvRows.set(row, { set: row.entry.label, reason: 'the image would be more than a browser can hold' });
        ++counts.failed;
        continue;
      }
      // Each run's report, and its advice as the command line gives it on
      // standard error.
      reports.push(answer.report, answer.advice);
      reportBytes += answer.report.length + answer.advice.length;
      csvRows.set(row, answer.row ? { row: answer.row } : { set: row.entry.label, reason: '' });
      const advice = decoder.decode(answer.advice);
      if (answer.unreadable.length > 0) {
        const names = answer.unreadable.map((refused) => `${refused.name} (${refused.reason})`).join(', ');
        result(row, 'fail', `Not converted: the browser could not read ${names}: a file that changed ` +
                            'or went away since it was picked. Pick the files again.');
        notes.push(`${row.entry.label}: not converted: the browser could not read ${names}`);
        csvRows.set(row, { set: row.entry.label, reason: `the browser could not read ${names}` });
        ++counts.failed;
      } else if (answer.status !== 0 || !answer.blob) {
        result(row, 'fail', `Not converted: ${pageResult.endingMessage(decoder.decode(answer.report))}`);
        ++counts.failed;
      } else if (!archive.fits(names[i], answer.blob.size, reportBytes + 4096)) {
        // No batch holds an image that does not fit an empty ZIP beside the
        // report: only Convert on its own offers it.
        const alone = zipArchive.create(limit).fits(names[i], answer.blob.size, 4096);
        result(row, 'fail', alone ? 'Converted, but left out: the ZIP would be more than a browser ' +
                                    'can hold. Convert the rest in another batch.'
          : 'Converted, but left out: no ZIP a browser can hold has room for it beside ' +
            'report.txt. Choose this set and press Convert to take its image alone.');
        notes.push(`${row.entry.label}: converted, but left out of the ZIP, which has no room for it`);
        csvRows.set(row, { set: row.entry.label, reason: 'converted, but left out of the ZIP, which has no room for it' });
        ++counts.failed;
      } else {
        archive.add(names[i], answer.blob, answer.crc);
        ++counts.converted;
        const from = given(row.entry, plan.number);
        if (from) {
          notes.push(`${row.entry.label}: converted to ${names[i]} with mapper number ${plan.number}, ` +
                     'given, not from a list');
        }
        const standing = standingOf(row.entry);
        result(row, 'ok', `Converted: ${names[i]}` + (from ? `, ${from}` : '') +
                          (standing ? ` (${standing})` : '') +
                          (unloadable(advice) ? ' (the converter advises it will not load as it stands)' : ''),
               {
                 blob: answer.blob, name: names[i], disk: row.entry.description.set.disk,
                 unloadable: unloadable(advice), fromLists: identified(row.entry).listed !== null,
               });
      }
    }
    if (notes.length > 0) {
      const said = new TextEncoder().encode(`\nThe page's choices for the sets:\n${notes.join('\n')}\n`);
      reports.push(said);
      reportBytes += said.length;
    }
    // report.csv and the summary, as trellim --all --report gives them.
    const { csv, summary } = await tabulate(rows.filter((row) => csvRows.has(row)).map((row) => csvRows.get(row)),
                                            { converted: counts.converted, already: 0,
                                              failed: counts.failed + counts.skipped });
    if (!current()) {
      throw new converterWorker.Cancelled();
    }
    const summed = new TextEncoder().encode(summary);
    reports.push(summed);
    reportBytes += summed.length;
    const csvBytes = new TextEncoder().encode(csv);
    let report = new Uint8Array(reportBytes);
    let at = 0;
    for (const bytes of reports) {
      report.set(bytes, at);
      at += bytes.length;
    }
    // The images that fitted are always delivered: a report that has grown
    // past the room kept for it is cut, and its last line says so; room
    // is kept for report.csv beside it.
    const csvRoom = archive.room('report.csv', csvBytes.length);
    if (!archive.fits('report.txt', report.length, csvRoom)) {
      const cut = new TextEncoder().encode('\n(report.txt cut here: the ZIP has no room for the rest)\n');
      // The most bytes of it that fit with the line that says so.
      let room = 0;
      for (let high = report.length; room < high;) {
        const middle = Math.ceil((room + high) / 2);
        if (archive.fits('report.txt', middle + cut.length, csvRoom)) {
          room = middle;
        } else {
          high = middle - 1;
        }
      }
      const shortened = new Uint8Array(room + cut.length);
      shortened.set(report.subarray(0, room));
      shortened.set(cut, room);
      report = shortened;
    }
    if (archive.fits('report.txt', report.length, csvRoom)) {
      archive.add('report.txt', new Blob([report], { type: 'text/plain' }), zipArchive.crc32(report));
    }
    if (archive.fits('report.csv', csvBytes.length)) {
      archive.add('report.csv', new Blob([csvBytes], { type: 'text/csv' }), zipArchive.crc32(csvBytes));
    }
    return {
      archive: archive.finish(), name: archiveName(), report: decoder.decode(report), counts,
      summary: summary.trim(),
    };
  }

  // What a list says of a set's dump that an image may suffer from, or ''.
  function standingOf(entry) {
    const { set } = entry.description;
    if (set.known && set.known.bad) {
      return 'marked a bad dump in the list';
    }
    return set.dump && set.dump.standing ? `the list calls it ${set.dump.standing}` : '';
  }

  return { show, renumber, clear, run, whenNumbered };
})();
