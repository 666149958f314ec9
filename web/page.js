// The page's own script, appended to the converter's WebAssembly module. It
// only moves files and text: the picked files go into a fresh folder of the
// in-memory file system, the converter runs there with the same two
// arguments as on the command line, and its report and output come back.
// Every rule of the conversion, its messages included, is the converter's.
(function () {
  'use strict';

  const element = (id) => document.getElementById(id);
  const form = element('form');
  const filesInput = element('files');
  const drop = element('drop');
  const setField = element('set-field');
  const setSelect = element('set');
  const setInfo = element('set-info');
  const mapNo = element('map-no');
  const board = element('board');
  const convertButton = element('convert');
  const result = element('result');
  const report = element('report');
  const download = element('download');

  let picked = [];  // { name, bytes }, as the files came
  let ready = false;
  let folders = 0;
  let downloadUrl = null;

  // Runs `work` in a fresh folder that holds the picked files, then removes
  // the folder and everything in it.
  function inFolderWithFiles(work) {
    const folder = '/set-' + ++folders;
    FS.mkdir(folder);
    for (const file of picked) {
      FS.writeFile(folder + '/' + file.name, file.bytes);
    }
    FS.chdir(folder);
    try {
      return work();
    } finally {
      FS.chdir('/');
      for (const name of FS.readdir(folder)) {
        if (name !== '.' && name !== '..') {
          FS.unlink(folder + '/' + name);
        }
      }
      FS.rmdir(folder);
    }
  }

  // The names the picked files can be converted by: each parameter file, or
  // when there is none, each name without its ending (the converter then
  // says which file it misses).
  function setNames() {
    const names = picked.map((file) => file.name);
    const prm = names.filter((name) => /\.prm$/i.test(name));
    return prm.length > 0 ? prm : [...new Set(names.map((name) => name.replace(/\.[^.]*$/, '')))];
  }

  function describeSet() {
    const pasofile = setSelect.value;
    if (!ready || !pasofile) {
      setInfo.textContent = '';
      return;
    }
    const found = inFolderWithFiles(() =>
      Module.ccall('trellim_find_set', 'string', ['string'], [pasofile]));
    const [base, suffixes] = found.split('\n');
    setInfo.textContent = 'Set "' + base + '": ' +
        (suffixes ? 'found ' + suffixes : 'none of its files found') + '.';
  }

  function updateButton() {
    convertButton.disabled = !ready || picked.length === 0;
  }

  function clearResult() {
    if (downloadUrl) {
      URL.revokeObjectURL(downloadUrl);
      downloadUrl = null;
    }
    download.hidden = true;
    download.removeAttribute('href');
    download.removeAttribute('download');
    result.textContent = '';
    result.className = '';
    report.textContent = '';
  }

  // Reads the picked files. Convert waits until all of them are read; the
  // count of finished picks on the page's body tells a test the same.
  let picks = 0;
  async function pick(fileList) {
    const files = Array.from(fileList);
    convertButton.disabled = true;
    picked = await Promise.all(files.map(async (file) =>
      ({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) })));
    setSelect.replaceChildren(...setNames().map((name) => new Option(name, name)));
    setField.hidden = setSelect.options.length < 2;
    clearResult();
    describeSet();
    updateButton();
    document.body.dataset.picks = String(++picks);
  }

  function convert() {
    const pasofile = setSelect.value;
    clearResult();
    let status = 1;
    let outputName = '';
    let image = null;
    capture = [];
    try {
      inFolderWithFiles(() => {
        status = Module.ccall('trellim_convert', 'number', ['string', 'string'],
                              [pasofile, mapNo.value]);
        outputName = Module.ccall('trellim_output_name', 'string', ['string'], [pasofile]);
        if (status === 0) {
          image = FS.readFile(outputName);
        }
      });
    } finally {
      report.textContent = new TextDecoder().decode(new Uint8Array(capture));
      capture = null;
    }
    if (status === 0 && image) {
      downloadUrl = URL.createObjectURL(new Blob([image], { type: 'application/octet-stream' }));
      download.href = downloadUrl;
      download.download = outputName;
      download.textContent = 'Download ' + outputName;
      download.hidden = false;
      result.textContent = 'Converted: ' + outputName + ' (' + image.length + ' bytes) is ready.';
      result.className = 'ok';
    } else {
      result.textContent = 'Not converted: the report says why.';
      result.className = 'fail';
    }
  }

  filesInput.addEventListener('change', () => pick(filesInput.files));
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    pick(event.dataTransfer.files);
  });
  setSelect.addEventListener('change', () => {
    clearResult();
    describeSet();
  });
  board.addEventListener('change', () => {
    if (board.value !== '') {
      mapNo.value = board.value;
    }
  });
  mapNo.addEventListener('input', () => {
    board.value = [...board.options].some((option) => option.value === mapNo.value)
        ? mapNo.value : '';
  });
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    convert();
  });

  function start() {
    ready = true;
    document.body.dataset.ready = 'true';
    describeSet();
    updateButton();
  }
  if (runtimeInitialized) {
    start();
  } else {
    Module.onRuntimeInitialized = start;
  }
})();
