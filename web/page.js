// The page's form and its state: picking files (the file input and the drop
// area), the sets they hold and what the converter says of each, the mapper
// number and the board list, Convert and Cancel, and the progress bar. It
// only moves files and text: every rule of a conversion, its messages
// included, is the converter's, reached through the worker (page-worker.js);
// what the page writes itself is about the page (which files were picked,
// what the browser refused). The result and its download are
// page-result.js's, the preview page-preview.js's; what a drop or a folder
// holds is read by page-files.js; the list of sets and Convert all are
// page-batch.js's.
(function () {
  'use strict';

  const element = (id) => document.getElementById(id);
  const form = element('form');
  const filesInput = element('files');
  const folderInput = element('folder');
  const drop = element('drop');
  const setField = element('set-field');
  const setSelect = element('set');
  const setInfo = element('set-info');
  const mapNo = element('map-no');
  const board = element('board');
  const nes2 = element('nes2');
  const convertButton = element('convert');
  const convertAllButton = element('convert-all');
  const cancelButton = element('cancel');
  const progressField = element('progress-field');
  const progressBar = element('progress');
  const pickedNote = element('picked-note');
  const titlesBox = element('titles');
  const manyHint = element('map-no-many');

  let generation = 0;     // each action that makes earlier ones moot adds one
  let described = 0;      // each pick or choice of a set adds one: what a description is for
  let describing = null;  // the pick or description in hand, until it has arrived
  let typedSincePick = false;
  let picked = [];        // { name, folder, file }: the usable files of the last pick
  let folders = [];       // the folders they came from ('' for none), in order
  let sets = [];          // { label, folder, pasofile, description }: the sets they hold
  let notes = [];         // what the page says of the pick: { text, kind }
  let description = null; // the converter's description of the chosen set
  let mapNoFromList = false;
  let converting = 0;     // the generation of the conversion in hand, 0 for none
  let batchRun = 0;       // the same, when it is Convert all
  let imageLimit = 2 ** 31; // the most bytes a browser holds in one Blob, as the worker says
  const largeSet = 64 * 1024 * 1024;

  function setBodyCount(name) {
    document.body.dataset[name] = String(Number(document.body.dataset[name] || 0) + 1);
  }

  // A picked file's name with its folder's path, as the page shows it.
  const pathOf = (folder, name) => (folder ? `${folder}/${name}` : name);

  function refuse(folderIndex, name, reason) {
    const folder = folders[folderIndex];
    picked = picked.filter((file) => file.folder !== folder || file.name !== name);
    notes.push({
      kind: 'fail',
      text: `The browser could not read ${pathOf(folder, name)} (${reason}): a folder, or a file that changed ` +
            'or went away since it was picked. Pick the files again.',
    });
    listSets();
  }

  converterWorker.connect(() => picked.map((file) => ({ folder: folders.indexOf(file.folder), file: file.file })), refuse);

  // The endings of a set's files and of an image, and a name without its
  // ending.
  const setEnding = /\.(prm|prg|chr|dk[a-d])$/i;
  const imageEnding = /\.nes$/i;
  const baseOf = (name) => name.replace(/\.[^.]*$/, '');

  // The sets the picked files hold, folder by folder: in each, the names
  // its files can be converted by, each parameter file, and each name of a
  // set's data files without one (the converter then says which file it
  // misses); then the images made before (.nes), which Convert repairs,
  // except a set's own earlier image, which its conversion replaces. Files
  // that are plainly no set's (no set's ending) make none.
  function listSets({ table = true } = {}) {
    const chosen = setSelect.value;
    sets = [];
    for (const folder of folders) {
      const names = picked.filter((file) => file.folder === folder).map((file) => file.name);
      const prm = names.filter((name) => /\.prm$/i.test(name));
      const numbered = new Set(prm.map((name) => baseOf(name).toLowerCase()));
      const without = new Map();
      for (const name of names.filter((entry) => setEnding.test(entry) && !/\.prm$/i.test(entry))) {
        const base = baseOf(name);
        if (!numbered.has(base.toLowerCase()) && !without.has(base.toLowerCase())) {
          without.set(base.toLowerCase(), base);
        }
      }
      const found = [...prm, ...without.values()];
      sets.push(...found.map((pasofile) => ({ label: pathOf(folder, pasofile), folder, pasofile, description: null })));
      const outputs = new Set(found.map((pasofile) => earlierImageOf(pasofile)));
      const images = names.filter((name) => imageEnding.test(name) && !outputs.has(name.toLowerCase()));
      sets.push(...images.map((image) => ({ label: pathOf(folder, image), folder, pasofile: image, image: true, description: null })));
    }
    sets.sort((a, b) => pathOrder(a.label, b.label));
    setSelect.replaceChildren(...sets.map((set) => new Option(set.label, set.label)));
    if (sets.some((set) => set.label === chosen)) {
      setSelect.value = chosen;
    }
    // Shown from the pick on, never hidden again before the next pick
    // (pick hides it): a set that a refused file takes away must not move
    // the buttons below it.
    if (sets.length >= 2) {
      setField.hidden = false;
    }
    pageBatch.show(table ? sets : [], typedNumber());
  }

  // The order of the sets' paths, as a sorted list of them has it (and
  // trellim --all takes them).
  const pathOrder = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

  // The name, letter case aside, of the image a set's conversion writes,
  // which a folder converted before holds: the set's name without ".prm",
  // and ".nes". (Which sets the page lists is the page's affair; the
  // converter still names every output itself.)
  function earlierImageOf(pasofile) {
    const setName = pasofile.length > 4 && /\.prm$/i.test(pasofile) ? pasofile.slice(0, -4) : pasofile;
    return `${setName}.nes`.toLowerCase();
  }

  const chosenSet = () => sets.find((set) => set.label === setSelect.value) || null;

  // The number the person gave for the sets the lists give none, or ''.
  const typedNumber = () => (typedSincePick ? mapNo.value.trim() : '');

  function showNotes() {
    const items = notes.map((note) => {
      const item = document.createElement('li');
      item.className = note.kind;
      item.textContent = note.text;
      return item;
    });
    const lines = [];
    if (description) {
      lines.push(...describeSet(description));
    }
    const blocks = lines.map((line) => {
      const paragraph = document.createElement('p');
      paragraph.className = line.kind || '';
      paragraph.textContent = line.text;
      return paragraph;
    });
    if (items.length > 0) {
      const list = document.createElement('ul');
      list.className = 'messages';
      list.append(...items);
      blocks.push(list);
    }
    setInfo.replaceChildren(...blocks);
  }

  // What the page shows of the converter's description of a set.
  // A file's name as it was picked: the converter names the files as it
  // builds them ("GAME.prm"), and finds them in any letter case.
  function pickedName(name) {
    if (picked.some((file) => file.name === name)) {
      return name;
    }
    // The converter takes another letter case only where one file of that
    // name is there.
    const same = picked.filter((file) => file.name.toLowerCase() === name.toLowerCase());
    return same.length === 1 ? same[0].name : name;
  }

  // What the page says of a set (page-describe.js), with the files named as
  // they were picked.
  const describeSet = (set) => pageDescribe.describeSet(set, pickedName);
  const { tooLargeText } = pageDescribe;

  // Convert stays enabled while it runs, so that the focus it has stays on
  // it; it only says that it is busy.
  function updateButtons() {
    convertButton.disabled = picked.length === 0 || !setSelect.value;
    convertButton.setAttribute('aria-disabled', String(converting !== 0));
    convertAllButton.hidden = sets.length < 2;
    convertAllButton.setAttribute('aria-disabled', String(converting !== 0));
    cancelButton.hidden = converting === 0;
  }

  // Something a conversion depends on changed: its result, and a conversion
  // still running, are of no use any more. With `what`, the person changed
  // it, and a Convert all that it stops says so.
  function invalidate(what) {
    ++generation;
    pageResult.clear();
    pageBatch.clear();
    if (converting !== 0) {
      const all = converting === batchRun;
      converterWorker.restart();
      endConversion();
      if (all && what) {
        pageResult.say('note', `Convert all stopped: ${what} changed while it ran, so nothing was ` +
                               'converted. Press Convert all again.');
      }
    }
  }

  function endConversion() {
    // Cancel goes away with the run; focus on it would fall to the page's
    // body, so it moves to Convert, where the next step starts.
    const focusOnCancel = document.activeElement === cancelButton;
    const all = converting === batchRun;
    converting = 0;
    batchRun = 0;
    progressField.hidden = true;
    progressBar.value = 0;
    updateButtons();
    if (focusOnCancel) {
      (all ? convertAllButton : convertButton).focus();
    }
  }

  // The board list names boards; a disk set has none, so it shows none.
  function syncBoard() {
    const disk = Boolean(description && description.disk);
    board.value = !disk && [...board.options].some((option) => option.value === mapNo.value) ? mapNo.value : '';
  }

  function failed(error) {
    if (error instanceof converterWorker.Cancelled) {
      return;
    }
    converterWorker.restart();
    pageResult.say('fail', `The converter stopped unexpectedly (${error.message}). It has been ` +
                           'started again: try again.');
  }

  // Picking ------------------------------------------------------------------

  // Takes `entries` ({ file, folder }, from pageFiles) as the new pick;
  // `refused` names what the browser would not read of a dropped folder.
  async function pick(entries, refused = []) {
    invalidate();
    setInfo.style.minHeight = '';
    const current = ++described;
    description = null;
    typedSincePick = false;
    notes = refused.map((entry) => ({
      kind: 'fail',
      text: `The browser could not read ${entry.name} (${entry.reason}): it is left out.`,
    }));
    // Two picked files of one name in one folder (picked from two places):
    // the first is used.
    const seen = new Map();
    picked = [];
    for (const { file, folder } of entries) {
      const path = pathOf(folder, file.name);
      if (seen.has(path)) {
        notes.push({
          kind: 'note',
          text: `Two picked files are named ${path}: the first (${seen.get(path).size} ` +
                `bytes) is used, the other (${file.size} bytes) cannot be.`,
        });
        continue;
      }
      seen.set(path, file);
      picked.push({ name: file.name, folder, file });
    }
    folders = [...new Set(picked.map((file) => file.folder))];
    setField.hidden = true;
    // Files of no set (readme.txt, .DS_Store, Thumbs.db) are left out, and
    // said once.
    const others = picked.filter((entry) => !setEnding.test(entry.name) && !/\.nes$/i.test(entry.name));
    if (others.length > 0) {
      const shown = others.slice(0, 5).map((entry) => pathOf(entry.folder, entry.name)).join(', ');
      notes.push({
        kind: 'note',
        text: `Left out, as no set's files: ${shown}` +
              (others.length > 5 ? ` and ${others.length - 5} more` : '') + '.',
      });
    }
    pickedNote.textContent = picked.length === 0 ? 'Nothing picked.'
      : `Picked: ${picked.length} file${picked.length === 1 ? '' : 's'}` +
        (folders.length === 1 && folders[0] ? ` from ${folders[0]}` :
          folders.length > 1 ? ` from ${folders.length} folders` : '') + '.';
    // A number typed or taken for the last set is not for this one: the
    // field starts empty, and the lists fill it where they know the set.
    mapNo.value = '';
    mapNo.placeholder = '';
    mapNoFromList = false;
    syncBoard();
    // The table of sets shows once the worker has the pick: it takes the
    // prints of the small files (disk sides among them) first, so that a
    // file changed after the table lists it is known as changed.
    listSets({ table: false });
    // What the field means for many sets, said with the pick, before the
    // buttons below it can be pressed.
    manyHint.hidden = sets.length < 2;
    showNotes();
    updateButtons();
    try {
      const taken = (async () => {
        await converterWorker.pick();
        if (current === described) {
          pageBatch.show(sets, typedNumber());
          await describe(current);
        }
      })();
      describing = taken;
      await taken;
    } catch (error) {
      failed(error);
    } finally {
      if (current === described) {
        describing = null;
        showNotes();
        updateButtons();
        setBodyCount('picks');
      }
    }
  }

  // Asks the converter what each set is. Typing a number, choosing a
  // board or pressing Convert meanwhile takes nothing away: the description
  // is for the pick, and it arrives; only a new pick makes it moot.
  async function describe(current) {
    description = null;
    if (sets.length === 0) {
      showNotes();
      return;
    }
    const answer = await converterWorker.request({
      type: 'describe',
      sets: sets.map((set) => ({ folder: folders.indexOf(set.folder), pasofile: set.pasofile, image: Boolean(set.image) })),
      nes2: nes2.checked,
    });
    if (current !== described) {
      return;
    }
    for (const [i, set] of sets.entries()) {
      set.description = answer.described[i];
      for (const refused of set.description.unreadable) {
        notes.push({
          kind: 'fail',
          text: `The browser could not read ${pathOf(set.folder, refused.name)} (${refused.reason}).`,
        });
      }
    }
    imageLimit = answer.imageLimit;
    pageBatch.show(sets, typedNumber());
    fillFromChosen();
  }

  // The chosen set's description, and the number the lists give for it.
  function fillFromChosen() {
    const chosen = chosenSet();
    description = chosen && chosen.description
      ? { ...chosen.description.set, too_large: chosen.description.tooLarge }
      : null;
    if (!description) {
      showNotes();
      return;
    }
    const listed = description.known || description.dump;
    // With many sets, the field holds only what the person types, which
    // goes to every set the lists do not number (and to Convert): the
    // chosen set's number from the lists only shows, greyed, in it.
    mapNo.placeholder = sets.length > 1 && listed && listed.map_no !== null && !description.disk
      ? `${listed.map_no}, from the lists` : '';
    if (typedSincePick) {
      // A number typed since the pick is the person's, and stays.
    } else if (sets.length > 1) {
      mapNo.value = '';
      mapNoFromList = false;
    } else if (description.disk) {
      // A disk set needs no number: Convert writes its .fds image; nor does
      // an old disk image, which becomes one.
      mapNo.value = '';
      mapNoFromList = false;
    } else if (listed && listed.map_no !== null) {
      mapNo.value = String(listed.map_no);
      mapNoFromList = true;
    } else if (mapNoFromList) {
      mapNo.value = '';
      mapNoFromList = false;
    }
    syncBoard();
    showNotes();
  }

  // Another set chosen: its description is there already, unless the pick
  // is still being described, which then shows it when it arrives.
  function chooseSet() {
    invalidate('the set chosen');
    setInfo.style.minHeight = '';
    if (!describing) {
      fillFromChosen();
    }
    setBodyCount('described');
    updateButtons();
  }

  // The header asked for changed: what a conversion would stop at may too,
  // so every set is described again. What the page says of the set may then
  // lose or gain a line; its place keeps the height it had until another set
  // or pick is chosen, so that the table of sets below it, and the number
  // fields in it, do not move under the pointer when the new description
  // lands.
  async function redescribe() {
    invalidate('the NES 2.0 choice');
    setInfo.style.minHeight = `${setInfo.offsetHeight}px`;
    const current = ++described;
    try {
      describing = describe(current);
      await describing;
    } catch (error) {
      failed(error);
    } finally {
      if (current === described) {
        describing = null;
      }
      setBodyCount('described');
      updateButtons();
    }
  }

  // Converting ---------------------------------------------------------------

  async function convert() {
    if (converting !== 0) {
      return;
    }
    const typed = () => mapNo.value.trim();
    if (typed() === '' && description && description.stops_with) {
      pageResult.say('fail', `${description.image ? 'This image cannot be repaired' : 'This set cannot be converted'}: ` +
                             `${description.stops_with}.`);
      return;
    }
    // A disk set without a number becomes its .fds image; with one, the
    // old iNES disk image. An image made before is repaired with the
    // lists' number (auto) or the one typed. A set that misses a file
    // runs all the same, so that the converter says which. What the set
    // is, is known once it is described, which may still be on its way.
    const askForNumber = () => {
      pageResult.say('fail', 'Choose a mapper number first.');
      mapNo.focus();
    };
    // A set the lists number takes theirs (auto): with many sets, the
    // field shows it without holding it.
    const listedNumber = (set) => {
      const listed = set.known || set.dump;
      return Boolean(listed && listed.map_no !== null && !(set.known && set.known.boards));
    };
    const needsNumber = (set) => typed() === '' && !set.disk && !set.image && !set.stops_at &&
                                 !listedNumber(set);
    if (description && needsNumber(description)) {
      askForNumber();
      return;
    }
    await conversion(false, async (current, onProgress) => {
      // A description cancelled on its way (Cancel while the sets were
      // still being read) is asked for again: what the set is decides what
      // Convert makes of it.
      if (!chosenSet().description) {
        await describe(++described);
        if (current !== generation) {
          throw new converterWorker.Cancelled();
        }
        setBodyCount('described');
      }
      const chosen = chosenSet();
      const { set } = chosen.description;
      if (needsNumber(set)) {
        askForNumber();
        return;
      }
      const fds = Boolean(set.disk && !set.image) && typed() === '';
      const number = set.image && (mapNoFromList || typed() === '') ? 'auto'
        : typed() === '' ? 'auto' : mapNo.value;
      const answer = await converterWorker.request({
        type: 'convert', folder: folders.indexOf(chosen.folder), pasofile: chosen.pasofile,
        mapNo: number, nes2: nes2.checked, fds, fix: Boolean(set.image),
      }, (message) => onProgress(message.done, message.total));
      if (current === generation && answer.type === 'refused') {
        pageResult.say('fail', `${set.image ? 'Not repaired' : 'Not converted'}: ${tooLargeText(answer.tooLarge)}`);
      } else if (current === generation) {
        // The number is the lists' own where the run took it from them.
        const listed = set.known || set.dump;
        const fromLists = listedNumber(set) && (number === 'auto' || Number(number) === listed.map_no);
        pageResult.show(answer, Boolean(set.disk), fromLists);
      }
      afterRun(answer);
    });
  }

  // The worker's memory held the image while the run wrote it, and a
  // browser gives that back only when it next collects garbage, which may
  // be minutes away: after a large set, the worker is started afresh, which
  // gives it back at once.
  function afterRun(answer) {
    if (answer.setSize >= largeSet) {
      converterWorker.restart();
    }
  }

  // Converts every set that can be converted, into one ZIP.
  async function convertAll() {
    if (converting !== 0) {
      return;
    }
    await conversion(true, async (current, onProgress) => {
      // A description cancelled on its way (Cancel while the sets were
      // still being read) is asked for again, so that every set is known.
      if (sets.some((set) => !set.description)) {
        await describe(++described);
        if (current !== generation) {
          throw new converterWorker.Cancelled();
        }
        setBodyCount('described');
      }
      const batch = await pageBatch.run({
        typed: typedNumber(),
        limit: imageLimit,
        titles: titlesBox.checked,
        current: () => current === generation,
        onProgress,
        async convert(set, number, onSetProgress, row) {
          const answer = await converterWorker.request({
            type: 'convert', folder: folders.indexOf(set.folder), pasofile: set.pasofile,
            mapNo: number, nes2: nes2.checked, fds: number === 'fds', fix: Boolean(set.image), crc: true, row,
          }, onSetProgress);
          afterRun(answer);
          return answer;
        },
        tabulate: (rows, counts) => converterWorker.request({ type: 'report', rows, counts }),
      });
      if (current === generation) {
        pageResult.showBatch(batch);
      }
    });
  }

  // Runs `work(current, onProgress)`, a conversion (or Convert all with
  // `all`), with the progress bar and Cancel, once the pick and its
  // descriptions have arrived.
  async function conversion(all, work) {
    invalidate();
    const current = generation;
    converting = current;
    batchRun = all ? current : 0;
    updateButtons();
    // Shown only while this run is still the page's: a Cancel ends the run
    // at once, while the run's own end may come later.
    const shownAfter = setTimeout(() => { progressField.hidden = converting !== current; }, 300);
    const onProgress = (done, total) => {
      if (total > 0) {
        progressBar.value = Math.min(1, done / total);
      }
    };
    try {
      // The pick and the sets' descriptions come first: the converter's
      // worker does one thing at a time, and a conversion must not drop them.
      while (describing) {
        const awaited = describing;
        await awaited.catch(() => {});
        if (describing === awaited) {
          describing = null;
        }
        if (current !== generation) {
          throw new converterWorker.Cancelled();
        }
      }
      await work(current, onProgress);
    } catch (error) {
      if (current === generation) {
        failed(error);
      }
    } finally {
      clearTimeout(shownAfter);
      if (converting === current) {
        endConversion();
      }
      if (current === generation) {
        setBodyCount('converted');
      }
    }
  }

  function cancel() {
    invalidate();
    pageResult.say('note', 'Cancelled: nothing was converted.');
    // A Cancel that came while the sets were still being read stopped
    // that too: they are read again, so that no set stays "being read",
    // once the stopped reading has let go.
    setTimeout(() => {
      if (sets.some((set) => !set.description) && !describing && converting === 0) {
        redescribeMissing();
      }
    }, 0);
  }

  async function redescribeMissing() {
    const current = ++described;
    try {
      describing = describe(current);
      await describing;
    } catch (error) {
      failed(error);
    } finally {
      if (current === described) {
        describing = null;
        showNotes();
      }
      setBodyCount('described');
      updateButtons();
    }
  }

  // Events -------------------------------------------------------------------

  const dropsFiles = (event) => Array.from(event.dataTransfer ? event.dataTransfer.types : []).includes('Files');

  // The input is emptied once its files are taken, so that picking the very
  // same files again is a change the browser reports, and is taken.
  for (const input of [filesInput, folderInput]) {
    input.addEventListener('change', () => {
      const files = pageFiles.fromInput(input.files);
      input.value = '';
      pick(files);
    });
  }
  drop.addEventListener('dragover', (event) => {
    // Only files can be dropped; dragged text is left to the browser.
    if (dropsFiles(event)) {
      event.preventDefault();
      drop.classList.add('over');
    }
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    drop.classList.remove('over');
    const transfer = event.dataTransfer;
    if (!dropsFiles(event) || (transfer.files.length === 0 && (transfer.items || []).length === 0)) {
      return;
    }
    event.preventDefault();
    const dropped = pageFiles.fromDrop(event.dataTransfer);
    if (dropped instanceof Promise) {
      dropped.then(({ files, refused }) => pick(files, refused));
    } else {
      pick(dropped.files, dropped.refused);
    }
  });
  setSelect.addEventListener('change', chooseSet);
  board.addEventListener('change', () => {
    if (board.value !== '') {
      mapNo.value = board.value;
      mapNoFromList = false;
      typedSincePick = true;
      invalidate('the board chosen');
      pageBatch.renumber(typedNumber());
    }
  });
  mapNo.addEventListener('input', () => {
    mapNoFromList = false;
    typedSincePick = true;
    syncBoard();
    invalidate('the mapper number');
    pageBatch.renumber(typedNumber());
  });
  pageBatch.whenNumbered(() => invalidate('a set\'s mapper number'));
  // What a conversion would stop at depends on the header asked for.
  nes2.addEventListener('change', redescribe);
  titlesBox.addEventListener('change', () => invalidate('the naming'));
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    convert();
  });
  cancelButton.addEventListener('click', cancel);
  convertAllButton.addEventListener('click', convertAll);

  // The worker started as the page began to be read (page-worker.js); the
  // page is ready once it is.
  converterWorker.whenReady().then(() => {
    document.body.dataset.ready = 'true';
    updateButtons();
    preview.prepare();
  }, (error) => failed(error));
})();
