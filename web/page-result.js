// The result of a conversion on the page: the converter's report as it
// printed it, the outcome in a line of the page's own, the converter's
// advice, the download and its name, and the preview of the image. It
// only shows what the converter answered; the form decides when.
const pageResult = (() => {
  'use strict';

  const element = (id) => document.getElementById(id);
  const result = element('result');
  const report = element('report');
  const download = element('download');
  const downloadNote = element('download-note');
  const decoder = new TextDecoder();
  let downloadUrl = null;

  // The result of the last conversion goes whenever anything it depended on
  // changes, so no download can be older than the form.
  function clear() {
    if (downloadUrl) {
      URL.revokeObjectURL(downloadUrl);
      downloadUrl = null;
    }
    download.hidden = true;
    download.removeAttribute('href');
    download.removeAttribute('download');
    downloadNote.hidden = true;
    downloadNote.textContent = '';
    result.replaceChildren();
    result.className = '';
    report.textContent = '';
    pagePreview.stop('Convert a cartridge set to see it run here.');
  }

  // One line of the page's own in place of the result, of kind 'fail' or
  // 'note'.
  function say(kind, text) {
    result.className = kind;
    result.textContent = text;
  }

  // The message a failed run ended with: its last line that is not the
  // fixed end of a failure, the final "not created" or a file's report line.
  function endingMessage(text) {
    const lines = text.split('\n').map((line) => line.trim());
    for (let i = lines.length - 1; i >= 0; --i) {
      const line = lines[i];
      if (line && line !== '<BR>' && !/^File : .*not created$/.test(line) &&
          !/^file : .*get_len : \d+ byte$/.test(line)) {
        return line;
      }
    }
    return 'the report says why';
  }

  // The name the file is offered under: what browsers refuse or change in a
  // download's name (folder separators and other characters that no file
  // system takes, a leading dot, a name too long) is changed here instead,
  // and the page says so.
  function savedName(name) {
    // Controls (C0, C1) and the invisible format characters (zero widths,
    // bidirectional controls, line and paragraph separators), which
    // browsers drop or change on their own, are replaced here instead.
    let safe = name.replace(/[\\/:*?"<>|\u0000-\u001f\u007f-\u009f\u00ad\u061c\u180e\u200b-\u200f\u2028-\u202e\u2060-\u206f\ufeff]/g, '_')
      .replace(/^[.\s]/, '_');
    const bytes = new TextEncoder();
    if (bytes.encode(safe).length > 200) {
      const ending = safe.match(/\.[^.]{1,8}$/)?.[0] ?? '';
      let stem = safe.slice(0, safe.length - ending.length);
      while (bytes.encode(`${stem}\u2026${ending}`).length > 200) {
        stem = stem.slice(0, -1);
      }
      safe = `${stem}\u2026${ending}`;
    }
    return safe;
  }

  // Offers `blob` for download as `name`, which the page saves under
  // savedName(name) and says so where the two differ; `what` is what the
  // file is, for that note.
  function offer(blob, name, what = 'the image') {
    const saved = savedName(name);
    downloadUrl = URL.createObjectURL(blob);
    download.href = downloadUrl;
    download.download = saved;
    download.textContent = `Download ${saved}`;
    download.hidden = false;
    if (saved !== name) {
      downloadNote.hidden = false;
      downloadNote.textContent = `Browsers would not save the name ${name} as it is, ` +
                                 `so ${what} is offered as ${saved}.`;
    }
  }

  function showLines(lines) {
    result.className = '';
    result.replaceChildren(...lines.map((line) => {
      const paragraph = document.createElement('p');
      paragraph.className = line.kind;
      paragraph.textContent = line.text;
      return paragraph;
    }));
  }

  // Shows the outcome of Convert all: `batch` as pageBatch.run gives it.
  function showBatch(batch) {
    const { converted, skipped, failed } = batch.counts;
    const sets = (count) => `${count} set${count === 1 ? '' : 's'}`;
    // A ZIP without an image is not offered.
    const lines = [converted > 0 ? {
      kind: 'ok',
      text: `Converted ${sets(converted)} into ${batch.name} (${batch.archive.size} bytes), with ` +
            'report.txt, every run\'s report and advice and the page\'s choices, and report.csv.',
    } : { kind: 'fail', text: 'No set was converted.' }];
    if (skipped > 0) {
      lines.push({ kind: 'note', text: `${sets(skipped)} skipped for want of a mapper number.` });
    }
    if (failed > 0) {
      lines.push({ kind: 'fail', text: `${sets(failed)} not converted: the list of sets says why.` });
    }
    // The summary the command line ends with.
    lines.push({ kind: '', text: batch.summary });
    report.textContent = batch.report;
    if (converted > 0) {
      offer(batch.archive, batch.name, 'the ZIP');
    }
    showLines(lines);
    bringIntoView();
  }

  // After a conversion, the focus and the view go to its result, which a
  // screen reader then reads: its first line, and the download below it.
  // The view moves only as far as it must: where the result is in view
  // already, nothing moves.
  function bringIntoView() {
    result.focus({ preventScroll: true });
    if (!download.hidden) {
      download.scrollIntoView({ block: 'nearest', behavior: 'instant' });
    }
    result.scrollIntoView({ block: 'nearest', behavior: 'instant' });
  }

  // Shows the converter's answer to a conversion of a set; `disk` says
  // whether the set is a disk set, which the preview cannot run,
  // `fromLists` whether its mapper number is the lists' own.
  function show(answer, disk, fromLists = false) {
    report.textContent = decoder.decode(answer.report);
    const advice = decoder.decode(answer.advice).split('\n').filter((line) => line);
    const lines = [];
    for (const refused of answer.unreadable) {
      lines.push({ kind: 'fail', text: `The browser could not read ${refused.name} (${refused.reason}): pick the files again.` });
    }
    if (answer.status === 0 && answer.blob) {
      offer(answer.blob, answer.outputName);
      lines.unshift({ kind: 'ok', text: `Converted: ${answer.outputName} (${answer.blob.size} bytes) is ready.` });
      // The converter's own advice that the image will not load as it stands
      // goes beside the picture, which then proves nothing.
      const unloadable = advice.some((line) => line.includes('will not load as it stands'));
      pagePreview.start(answer.blob, answer.outputName, disk, { unloadable, fromLists });
    } else {
      lines.unshift({ kind: 'fail', text: `Not converted: ${endingMessage(report.textContent)}` });
    }
    for (const line of advice) {
      lines.push({ kind: 'note', text: `Advice: ${line.replace(/^trellim: /, '')}` });
    }
    showLines(lines);
    bringIntoView();
  }

  return { clear, say, show, showBatch, savedName, endingMessage };
})();
