// What a pick or a drop holds: each file with the folder it came from, so
// that the sets of a whole collection, and files of one name in two
// folders, stay apart. Files picked one by one, or dropped as files, have
// no folder (''); a folder picked or dropped gives each file its path
// inside the folder that was picked, that folder's own name first
// ("games/disk 2").
const pageFiles = (() => {
  'use strict';

  const folderOf = (path) => (path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '');

  // The files of the file input: a folder picked gives each its relative path.
  function fromInput(fileList) {
    return Array.from(fileList, (file) => ({ file, folder: folderOf(file.webkitRelativePath || '') }));
  }

  // All the entries of a folder: the browser gives them a batch at a time,
  // until an empty one.
  function readFolder(folder) {
    const reader = folder.createReader();
    const entries = [];
    return new Promise((resolve, reject) => {
      const next = () => reader.readEntries((batch) => {
        if (batch.length === 0) {
          resolve(entries);
        } else {
          entries.push(...batch);
          next();
        }
      }, reject);
      next();
    });
  }

  const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));

  // The files of a drop, folders read through to the last file: { files,
  // refused }, what the browser would not read (a folder or file gone
  // meanwhile) named in `refused`. A drop of files alone gives them at once,
  // so that the pick is taken within the drop event, as a pick of the file
  // input is; a drop with a folder gives a Promise of them, since folders
  // are read a batch of entries at a time. The drop's items can only be
  // taken while the drop event lasts, so they are taken at once.
  function fromDrop(transfer) {
    const items = Array.from(transfer.items || []).filter((item) => item.kind === 'file');
    const roots = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
    if (!roots.some((entry) => entry && entry.isDirectory)) {
      return { files: fromInput(transfer.files), refused: [] };
    }
    const files = [];
    const refused = [];
    const walk = async (entry) => {
      const path = entry.fullPath.replace(/^\/+/, '');
      try {
        if (entry.isDirectory) {
          const children = await readFolder(entry);
          // A folder's files in the order of their names, as a listing shows them.
          children.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
          for (const child of children) {
            await walk(child);
          }
        } else {
          files.push({ file: await fileOf(entry), folder: folderOf(path) });
        }
      } catch (error) {
        refused.push({ name: path || entry.name, reason: error && error.name ? error.name : String(error) });
      }
    };
    return (async () => {
      for (const [i, root] of roots.entries()) {
        if (root) {
          await walk(root);
        } else {
          files.push(...fromInput([items[i].getAsFile()].filter(Boolean)));
        }
      }
      return { files, refused };
    })();
  }

  return { fromInput, fromDrop };
})();
