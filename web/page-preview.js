// The page's preview area: it shows a converted image running in the
// emulator (preview.js), fits the picture to the page, and owns the
// preview's buttons (Pause, Reset, Sound) and the line that says what the
// preview is doing.
const pagePreview = (() => {
  'use strict';

  const element = (id) => document.getElementById(id);
  const previewNote = element('preview-note');
  const previewArea = element('preview-area');
  const previewScreen = element('preview-screen');
  const pauseButton = element('preview-pause');
  const resetButton = element('preview-reset');
  const soundButton = element('preview-sound');

  function stop(why) {
    preview.stop();
    previewArea.hidden = true;
    previewNote.textContent = why;
    pauseButton.textContent = 'Pause';
  }

  // Whether the mapper number of the image running came from the lists,
  // which then is not blamed when the game stops.
  let fromLists = false;

  // Runs `image` (a Blob), the converted `name`, unless it is a disk set's or the
  // emulator cannot take it; the note then says why. With `unloadable`,
  // the note says that the converter advised the image will not load as it
  // stands, so that a picture is not taken for proof; `fromLists` says
  // that its mapper number is the lists' own. The emulator loads the image
  // in its own worker; until it has, the note says so, and the picture
  // stays black; then the note names the board it runs on.
  function start(image, name, disk, { unloadable = false, fromLists: listed = false } = {}) {
    fromLists = listed;
    if (disk) {
      stop('No preview for a disk set: disk games run only with the console\'s disk BIOS ' +
           '(disksys.rom), which nobody may ship, this page included. The image itself is ready: ' +
           'take it to an emulator with your own copy of the BIOS.');
      return;
    }
    // The picture's place is there at once, so that what follows Convert
    // in the page's order does not change when the image is loaded.
    previewArea.hidden = false;
    previewNote.textContent = `${name}: starting the preview.`;
    previewScreen.setAttribute('aria-label', `${name}, starting in the preview`);
    pauseButton.textContent = 'Pause';
    fitScreen();
    preview.start(previewScreen, image, {
      onLoaded({ board, mapper }) {
        previewNote.textContent = `${name}, running on ${board} (mapper ${mapper}). Click the picture or ` +
                                  'move to it with Tab to play; Escape leaves it.' +
                                  (unloadable ? ' The converter advised that this image will not ' +
                                                'load as it stands (see the advice above): what ' +
                                                'the emulator makes of it proves nothing.' : '');
        previewScreen.setAttribute('aria-label', `${name}, running in the preview`);
      },
      onRefused(why) {
        // The emulator names a board it lacks; any other refusal is about
        // the data and the header.
        const lacking = /^Unsupported mapper: (\d+)$/.exec(why);
        stop(lacking
          ? `No preview: the preview cannot run this board (mapper ${lacking[1]}). That says ` +
            'nothing of the image, which is as converted: an emulator that knows the board runs ' +
            (listed ? 'it.' : 'it, if the number is the game\'s.')
          : 'No preview: the emulator cannot run this image; its data does not fit what the ' +
            'header says of the board (the mapper number, or the sizes). The image itself is ' +
            'as converted.');
      },
    });
  }

  // The picture at a whole multiple of 256 x 240 that fits, at least 1.
  function fitScreen() {
    const room = previewArea.parentElement.clientWidth;
    const scale = Math.max(1, Math.min(3, Math.floor(room / 256)));
    previewScreen.style.width = `${256 * scale}px`;
  }

  preview.whenCrashed(() => {
    previewNote.textContent = 'The preview stopped: the game ran into something the emulator ' +
                              'cannot go on from.' +
                              (fromLists ? '' : ' A wrong mapper number often ends so.') +
                              ' Reset starts it again.';
    pauseButton.textContent = 'Resume';
  });

  pauseButton.addEventListener('click', () => {
    if (preview.running) {
      preview.pause();
      pauseButton.textContent = 'Resume';
    } else {
      preview.resume();
      pauseButton.textContent = 'Pause';
    }
  });
  resetButton.addEventListener('click', () => {
    preview.reset();
    pauseButton.textContent = 'Pause';
  });
  soundButton.addEventListener('click', () => {
    const on = soundButton.getAttribute('aria-pressed') !== 'true';
    soundButton.setAttribute('aria-pressed', String(on));
    preview.setSound(on);
  });
  document.addEventListener('visibilitychange', () => {
    if (document.hidden && preview.running) {
      preview.pause();
      pauseButton.textContent = 'Resume';
    }
  });
  window.addEventListener('resize', fitScreen);

  return { start, stop };
})();
