// The page's side of the viewer: it answers the services the WebAssembly viewer imports
// (the key read, the files), shows the cells of the viewer's screen as text, fits them to
// the window, and turns the browser's key events, the wheel, swipes, the key bar
// and links to a line into BIOS key words.
//
// `page` holds what mervalo wrote into the page: the viewer of the document's layout (`wasm`,
// base64), the document block from its title field to the end of its text (`block`, a string
// of one character a byte), the bytes of the viewer's segment (`segmentBytes`: 64 KiB, or in
// the large layout the PC's conventional memory), the block's position in it (`titleField`)
// and those of its top line and entry count words (`topLine`, `entryCount`), the code page
// 437 glyphs (`glyphs`), the key words of the browser's key events the viewer answers
// (`keys`) and whether bit 7 of an attribute is a bright background (`brightBackgrounds`)
// rather than blinking. The viewer's rules it needs (its steps, the last line Go to line
// takes, where its mode byte stands and what it says, where the block's words and text
// stand) are the "@NAME@" markers, which mervalo fills in from the viewer's facts and the
// block's layout when it writes the page.
//
// Over the viewer's screen the page tells what the PC leaves unsaid, on its own message row
// over the status row until the next key (a search with no hit, a download, a print), and
// shows the keys on ?, which the viewer has no use for between commands; neither changes a
// cell of the viewer's screen.
'use strict';

(() => {
  const glyphs = Array.from(page.glyphs);
  const screenRows = 25;
  const screenColumns = 80;
  const stageElement = document.getElementById('stage');
  const screenElement = document.getElementById('screen');
  const cursorElement = document.getElementById('cursor');
  const againElement = document.getElementById('again');
  const typingElement = document.getElementById('typing');
  const legendElement = document.getElementById('legend');
  const legendButton = document.getElementById('show-legend');
  const keyBarElement = document.getElementById('keybar');
  const keyBarButton = document.getElementById('show-keybar');
  const controlsElement = document.getElementById('controls');
  const messageElement = document.getElementById('message');
  const helpElement = document.getElementById('help');

  function decodeBase64(text) {
    return Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  }

  // --- The files: a name becomes a download, a printer port the print dialog. ---

  const files = new Map();  // handle -> { name, what, bytes }
  let nextHandle = 5;       // DOS hands out 5 first: 0-4 are the standard devices
  const [aFile, aPrinter] = [0, 1];  // else NUL, which keeps nothing

  function stringAt(memory, address, length) {
    let text = '';
    for (let at = address; at < address + length; ++at) {
      text += memory[at] < 0x20 ? String.fromCharCode(memory[at]) : glyphs[memory[at]];
    }
    return text;
  }

  // The viewer has taken the name as DOS takes it and refused what DOS refuses: `what`
  // says whether it is a file, a printer port or NUL, and `length` leaves out its trailing
  // blanks. A download takes the name behind any drive and directories, which a page
  // cannot choose.
  function createFile(address, length, what) {
    const name = stringAt(memory(), address, length).split(/[\\/:]/).pop();
    files.set(nextHandle, { name, what, bytes: [] });
    return nextHandle++;
  }

  // Every name is a new download, so there is no file already there to open.
  function openFile() {
    return -1;
  }

  // A write of no bytes ends the file where it stands, which here is always its end.
  function writeFile(handle, from, count) {
    const file = files.get(handle);
    if (file === undefined) return;
    const segment = viewerMemory();
    for (let k = 0; k < count; ++k) file.bytes.push(segment[(from + k) % segment.length]);
  }

  function closeFile(handle) {
    const file = files.get(handle);
    if (file === undefined) return;
    files.delete(handle);
    const bytes = Uint8Array.from(file.bytes);
    if (file.what === aPrinter) {
      printText(bytes);
      say('Printed to ' + printerName(file.name) + " with the browser's print dialog");
    } else if (file.what === aFile) {
      download(file.name, bytes);
      say('Written to ' + file.name + ' (' + bytes.length.toLocaleString('en-US') + ' bytes)');
    }
  }

  // The device a printer name stands for, as DOS takes it: PRN, LPT1, "lpt2.txt" is LPT2.
  function printerName(name) {
    return name.split('.')[0].replace(/:$/, '').toUpperCase();
  }

  function download(name, bytes) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The printer takes the bytes as they are: line ends, tabs and form feeds act, every
  // other byte prints its glyph.
  function printText(bytes) {
    let text = '';
    for (let k = 0; k < bytes.length; ++k) {
      const byte = bytes[k];
      if (byte === 0x0d && bytes[k + 1] === 0x0a) continue;
      text += byte === 0x0a || byte === 0x0d ? '\n' : byte === 0x09 || byte === 0x0c
          ? String.fromCharCode(byte) : glyphs[byte];
    }
    // Out of the viewer's call, which the modal dialog would otherwise hold up; each print
    // with its own text, however many come before the first dialog opens.
    setTimeout(() => {
      document.getElementById('printout').textContent = text;
      document.body.classList.add('printing');
      window.print();
    });
  }
  window.addEventListener('afterprint', () => document.body.classList.remove('printing'));

  // --- The viewer and its key read. ---

  // The key read unwinds the viewer's stack into its wait area (asyncify); the page rewinds
  // it with one key, so that it sees what each key did before the next: keys that come
  // together (a paste, a phone's keyboard, a wheel's steps) are told of as one by one.
  const asyncifyUnwinding = 1;
  const asyncifyRewinding = 2;
  let resumeKey = 0;
  let state = 'running';  // then 'waiting' for a key, or 'ended'

  // Whether the viewer waits for a key for a prompt's field, as its mode byte says.
  function inPrompt() {
    return state === 'waiting' && viewerMode() !== @ON_PAGE@;
  }

  function readKey() {
    if (viewer.asyncify_get_state() === asyncifyRewinding) {
      viewer.asyncify_stop_rewind();
      return resumeKey;
    }
    viewer.asyncify_start_unwind(viewer.keyWaitArea());
    return 0;
  }

  const services = {
    readKey,
    createFile,
    openFile,
    writeFile,
    closeFile,
  };

  const viewerModule = new WebAssembly.Module(decodeBase64(page.wasm));
  const documentBlock = Uint8Array.from(page.block, (c) => c.charCodeAt(0));
  let viewer = null;

  function viewerMemory() {
    return new Uint8Array(viewer.memory.buffer, viewer.segment(), page.segmentBytes);
  }
  function memory() {
    return new Uint8Array(viewer.memory.buffer);
  }
  function segmentWord(at) {
    const segment = viewerMemory();
    return segment[at] | segment[at + 1] << 8;
  }

  // The viewer's screen, which follows the BIOS rules in its own memory: a character byte
  // and an attribute byte for each cell, row by row, as the PC's video memory holds them;
  // and the cursor, [row, column].
  function screenCells() {
    const bytes = 2 * screenRows * screenColumns;
    return new Uint8Array(viewer.memory.buffer, viewer.screenCells(), bytes);
  }
  function screenCursor() {
    const cursor = viewer.screenCursor();
    return [cursor >> 8, cursor & 0xff];
  }

  // Runs the viewer until it waits for a key that is not there, or ends. A viewer that
  // fails (a trap) has ended too: its page stays as it was drawn.
  function run() {
    state = 'running';
    let returned = false;
    try {
      viewer.runViewer();
      returned = true;
    } finally {
      if (returned && viewer.asyncify_get_state() === asyncifyUnwinding) {
        viewer.asyncify_stop_unwind();
        state = 'waiting';
      } else {
        end();
      }
    }
  }

  // A message stays until the next key. Keys behind the one that ends the viewer are the
  // browser's, as every key after it is.
  function feed(words) {
    for (const word of words) typeKey(word);
    afterKeys();
  }

  // One key to the viewer, and what the page says of it.
  function typeKey(word) {
    if (state !== 'waiting') return;
    say('');
    const mode = viewerMode();
    resumeKey = word & 0xffff;
    viewer.asyncify_start_rewind(viewer.keyWaitArea());
    run();
    if (searched(mode, resumeKey) && !viewer.holdsSearchText()) say('Pattern not found');
  }

  function viewerMode() {
    return memory()[viewer.viewer.value + @MODE_AT@];
  }

  // Whether `word`, read in `mode`, ran a search: Enter in the find prompt, or C (by its scan
  // code, as the viewer takes commands) between commands.
  function searched(mode, word) {
    if (state === 'ended') return false;
    if (mode === @IN_FIND_PROMPT@) return (word & 0xff) === @ENTER_CHAR@ && !inPrompt();
    return mode === @ON_PAGE@ && word >> 8 === @FIND_AGAIN_SCAN@;
  }

  // The message row: the text in reverse video, as the viewer shows its prompts, on a blank
  // row; none hides it.
  function say(text) {
    messageElement.firstChild.textContent = text;
    messageElement.hidden = text === '';
  }

  // The line table behind the text, which the page writes rather than carries: the text's
  // first byte, then the byte behind each LF, since every line ends with CR LF; the last,
  // behind the last line, is the text's end, where the table stands. Its entries are 16-bit
  // positions in the standard layout, 32-bit ones in the large layout's larger segment.
  function writeLineTable(segment) {
    const view = new DataView(segment.buffer, segment.byteOffset, segment.length);
    const word = (at) => view.getUint16(page.titleField + at, true);
    const large = page.segmentBytes > 0x10000;
    const table = word(@TABLE_AT@) + (large ? word(@TABLE_HIGH_AT@) * 0x10000 : 0);
    const entrySize = large ? @LARGE_ENTRY_SIZE@ : 2;
    let entry = table;
    const put = (value) => {
      if (large) view.setUint32(entry, value, true);
      else view.setUint16(entry, value, true);
      entry += entrySize;
    };
    const text = page.titleField + (large ? @LARGE_TEXT_AT@ : @TEXT_AT@);
    put(text);
    for (let at = text; at < table; ++at) {
      if (segment[at] === 0x0a) put(at + 1);
    }
  }

  // A fresh viewer on the document as it was stored, on a fresh screen, as the PC starts
  // the program again; the first at the line the address names.
  function start(fromAddress) {
    viewer = new WebAssembly.Instance(viewerModule, { services }).exports;
    viewerMemory().set(documentBlock, page.titleField);
    writeLineTable(viewerMemory());
    viewer.setTitleField(page.titleField);
    viewer.clearScreen();
    files.clear();
    say('');
    helpElement.hidden = true;
    againElement.hidden = true;
    document.addEventListener('keydown', onKeyDown);
    run();
    const line = fromAddress ? lineInAddress() : null;
    if (line !== null) feed(goToLineWords(line));
    afterKeys();
    if (state !== 'ended') screenElement.focus();
  }

  // The last screen stays; keys are the browser's again, and "Read again" starts afresh.
  function end() {
    state = 'ended';
    document.removeEventListener('keydown', onKeyDown);
    againElement.hidden = false;
    againElement.focus();
  }

  // What follows every change: the screen, the address, and the device's keyboard, which
  // goes once no prompt wants text.
  function afterKeys() {
    draw();
    followTopLine();
    if (!inPrompt() && document.activeElement === typingElement) screenElement.focus();
  }

  // --- Links to a line: PAGE.html#L120. ---

  function lineInAddress() {
    const match = /^#L([0-9]+)$/.exec(location.hash);
    return match === null ? null : Number(match[1]);
  }

  // The keys that bring `line` to the top as a reader brings it: N, Home, which empties the
  // number field of the number it keeps from the last time, the number, Enter. A line
  // beyond the digits of the number field is Down after the last line it takes.
  function goToLineWords(line) {
    const lines = segmentWord(page.entryCount) - 1;
    if (line > @LAST_TYPED_LINE@ && line > lines) return [];
    const words = [page.keys.n, page.keys.Home];
    for (const digit of String(Math.min(line, @LAST_TYPED_LINE@))) words.push(page.keys[digit]);
    words.push(page.keys.Enter);
    for (let at = @LAST_TYPED_LINE@; at < line; ++at) words.push(page.keys.ArrowDown);
    return words;
  }

  // The address names the top line once the reader has moved (until then it is left as it
  // was opened), so that it links to where they are; a link to a line jumps there also
  // while the page is open.
  function followTopLine() {
    if (state !== 'waiting') return;
    const line = segmentWord(page.topLine) + 1;
    const named = lineInAddress();
    if (named === line || (named === null && line === 1)) return;
    history.replaceState(history.state, '', '#L' + line);
  }

  window.addEventListener('hashchange', () => {
    const line = lineInAddress();
    if (line === null || state !== 'waiting' || inPrompt()) return;
    if (line !== segmentWord(page.topLine) + 1) feed(goToLineWords(line));
  });

  // --- The screen as text. ---

  // Which glyphs the font draws at another width than the cell, measured once, on a canvas
  // in the screen's font, so that no layout is needed for it.
  const narrowOrWide = new Set();
  let advance = 0.6;  // of the font size
  let fontHeight = 1.2;

  function measureFont() {
    const context = document.createElement('canvas').getContext('2d');
    context.font = '100px ' + getComputedStyle(screenElement).fontFamily;
    const metrics = context.measureText('M');
    advance = metrics.width / 100;
    if (metrics.fontBoundingBoxAscent !== undefined) {
      fontHeight = (metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent) / 100;
    }
    for (const glyph of new Set(glyphs)) {
      if (Math.abs(context.measureText(glyph).width - metrics.width) > 0.5) narrowOrWide.add(glyph);
    }
  }

  // Cells of whole device pixels, the largest that fit, twice as high as wide, where the
  // PC's own 8 x 16 fit; in a smaller space (a phone's, say), cells of the size that fills
  // it, the text scaled to them.
  function cellFor(width, height) {
    const cell = Math.min(width / screenColumns, height / (2 * screenRows));
    return cell >= 8 ? Math.floor(cell) : Math.max(cell, 0.5);
  }

  // The screen fills the stage, but for the controls in its corner when there is no black
  // beside the screen for them. The font fills a cell's height, so that box and block
  // glyphs meet from row to row, and its letter spacing makes every glyph one cell wide.
  function scale() {
    const ratio = window.devicePixelRatio || 1;
    const width = stageElement.clientWidth * ratio;
    let height = stageElement.clientHeight * ratio;
    let cell = cellFor(width, height);
    if ((width - screenColumns * cell) / 2 < controlsElement.offsetWidth * ratio) {
      height -= controlsElement.offsetHeight * ratio;
      cell = cellFor(width, height);
    }
    const cellWidth = cell / ratio;
    const cellHeight = 2 * cell / ratio;
    const fontSize = cellHeight / fontHeight;
    const style = screenElement.style;
    style.setProperty('--cw', cellWidth + 'px');
    style.setProperty('--ch', cellHeight + 'px');
    style.setProperty('--fs', fontSize + 'px');
    style.setProperty('--ls', cellWidth - fontSize * advance + 'px');
    // Centred on whole device pixels too, which centring by the style sheet would not be.
    const left = Math.max(0, Math.floor((width - screenColumns * cell) / 2));
    const top = Math.max(0, Math.floor((height - 2 * screenRows * cell) / 2));
    style.left = left / ratio + 'px';
    style.top = top / ratio + 'px';
  }

  function classesOf(attribute) {
    const foreground = attribute & 0x0f;
    if (page.brightBackgrounds) return 'f' + foreground + ' b' + (attribute >> 4);
    return 'f' + foreground + ' b' + (attribute >> 4 & 7) + (attribute & 0x80 ? ' k' : '');
  }

  const rows = [];
  const shown = new Uint8Array(2 * screenRows * screenColumns);  // the cells as last drawn

  function makeRows() {
    for (let row = 0; row < screenRows; ++row) {
      const element = document.createElement('div');
      element.className = 'row';
      element.style.top = 'calc(' + row + ' * var(--ch))';
      screenElement.insertBefore(element, cursorElement);
      rows.push(element);
    }
  }

  function rowChanged(video, row) {
    const start = 2 * row * screenColumns;
    for (let at = start; at < start + 2 * screenColumns; ++at) {
      if (video[at] !== shown[at]) return true;
    }
    return false;
  }

  // One span for each run of cells in one attribute, as wide as its cells, so that the
  // font's rounding cannot move the next run off its cell; and one for each odd-width glyph.
  function drawRow(video, row) {
    const start = row * screenColumns;
    const end = start + screenColumns;
    const spans = [];
    let at = start;
    while (at < end) {
      const attribute = video[2 * at + 1];
      const span = document.createElement('span');
      span.className = classesOf(attribute);
      const first = at;
      let text = '';
      while (at < end && video[2 * at + 1] === attribute) {
        const glyph = glyphs[video[2 * at++]];
        if (!narrowOrWide.has(glyph)) {
          text += glyph;
          continue;
        }
        if (text !== '') span.append(text);
        text = '';
        const cell = document.createElement('span');
        cell.className = 'cell';
        cell.textContent = glyph;
        span.append(cell);
      }
      if (text !== '') span.append(text);
      span.style.width = 'calc(' + (at - first) + ' * var(--cw))';
      spans.push(span);
    }
    rows[row].replaceChildren(...spans);
    shown.set(video.subarray(2 * start, 2 * end), 2 * start);
  }

  function drawCursor(video) {
    const [row, column] = screenCursor();
    const visible = row < screenRows && column < screenColumns;
    cursorElement.style.display = visible ? 'block' : 'none';
    if (!visible) return;
    // The PC's cursor: scan lines 13 and 14 of the cell, in its foreground colour.
    const style = cursorElement.style;
    style.left = 'calc(' + column + ' * var(--cw))';
    style.top = 'calc(' + row + ' * var(--ch) + 13 * var(--ch) / 16)';
    style.height = 'calc(2 * var(--ch) / 16)';
    cursorElement.className = 'f' + (video[2 * (row * screenColumns + column) + 1] & 0x0f);
  }

  function draw() {
    const video = screenCells();
    for (let row = 0; row < screenRows; ++row) {
      if (rowChanged(video, row)) drawRow(video, row);
    }
    drawCursor(video);
  }

  // --- Keys. ---

  // A key the viewer has no use for, at any point (Tab, Ctrl+R, Alt+D), is not in the
  // table: it stays the browser's, in a prompt as outside one.
  function keyWord(event) {
    if (event.isComposing || event.metaKey) return undefined;
    const key = event.key;
    const character = Array.from(key).length === 1;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    let prefix = '';
    if (event.ctrlKey && !altGraph) prefix += 'Ctrl+';
    if (event.altKey && !altGraph) prefix += 'Alt+';
    if (event.shiftKey && !character) prefix += 'Shift+';
    let name = character && prefix !== '' ? key.toLowerCase() : key;
    if (character && event.location === KeyboardEvent.DOM_KEY_LOCATION_NUMPAD) name = 'Num' + key;
    // Copying a selection stays the browser's.
    if (prefix === 'Ctrl+' && (name === 'c' || name === 'Insert') &&
        String(window.getSelection()) !== '') return undefined;
    const word = page.keys[prefix + name];
    if (word !== undefined) return word;
    return character && prefix === '' ? characterWord(key) : undefined;
  }

  // A character as typed: a PC gives one beyond ASCII as if typed with Alt and the keypad
  // digits, scan code 0 and its code page 437 byte.
  function characterWord(character) {
    const word = page.keys[character];
    if (word !== undefined) return word;
    const byte = glyphs.indexOf(character, 0x80);
    return byte < 0 ? undefined : byte;
  }

  // Keys aimed at one of the page's buttons (reached with Tab) are that button's. ? between
  // commands, which the viewer ignores there, shows the keys; a key then only hides them.
  function onKeyDown(event) {
    if (event.target instanceof HTMLButtonElement) return;
    const word = keyWord(event);
    const help = event.key === '?' && !inPrompt() && !event.ctrlKey && !event.altKey;
    if (!helpElement.hidden && (word !== undefined || help)) {
      event.preventDefault();
      showHelp(false);
      return;
    }
    if (help) {
      event.preventDefault();
      showHelp(true);
      return;
    }
    if (word === undefined) return;
    event.preventDefault();
    feed([word]);
  }

  function showHelp(show) {
    say('');
    helpElement.hidden = !show;
  }
  helpElement.addEventListener('click', () => showHelp(false));

  // What the device's own keyboard types (a phone's, which sends no key events for text),
  // once a composed word is complete; nothing stays here. Its characters go to the viewer
  // one by one, but for a ? between commands, which shows the keys as the key does: the
  // text behind it is left, typed before the reader could see them, so that they stay
  // shown as asked and nothing runs unseen under them. Text typed over them only hides them.
  function typeText() {
    const text = typingElement.value;
    typingElement.value = '';
    if (helpElement.hidden) typeCharacters(text);
    else showHelp(false);
    afterKeys();
  }

  function typeCharacters(text) {
    for (const character of text) {
      if (character === '?' && state === 'waiting' && !inPrompt()) {
        showHelp(true);
        return;
      }
      const word = characterWord(character);
      if (word !== undefined) typeKey(word);
    }
  }
  typingElement.addEventListener('input', (event) => {
    if (!event.isComposing) typeText();
  });
  typingElement.addEventListener('compositionend', typeText);

  // --- The wheel and touch: the keys that move the view as far. ---

  const pageLines = @PAGE_STEP@;   // what PgDn moves
  const sideStep = @COLUMN_STEP@;    // what Right moves, in columns
  const flingPixels = 50; // a swipe still this fast at its end (per 100 ms) goes on a page

  function cellPixels(property) {
    return parseFloat(screenElement.style.getPropertyValue(property));
  }

  // Distance moved in cells, given out as whole steps: a step once half of it is covered,
  // the rest kept for the next move.
  class Travel {
    constructor(step) {
      this.step = step;
      this.rest = 0;
    }

    add(cells) {
      this.rest += cells;
      const steps = Math.trunc((Math.abs(this.rest) + this.step / 2) / this.step) *
          Math.sign(this.rest);
      this.rest -= steps * this.step;
      return steps;
    }
  }

  function repeated(count, word) {
    return new Array(Math.max(0, count)).fill(word);
  }

  // Down for each line (Up for each line back), whole pages of them as PgDn or PgUp; Right
  // for each sideways step of 20 columns (Left back).
  function moveWords(lines, steps) {
    const pages = Math.trunc(lines / pageLines);
    const rest = lines - pages * pageLines;
    return [
      ...repeated(Math.abs(pages), pages > 0 ? page.keys.PageDown : page.keys.PageUp),
      ...repeated(Math.abs(rest), rest > 0 ? page.keys.ArrowDown : page.keys.ArrowUp),
      ...repeated(Math.abs(steps), steps > 0 ? page.keys.ArrowRight : page.keys.ArrowLeft),
    ];
  }

  const wheelRows = new Travel(1);
  const wheelColumns = new Travel(sideStep);

  // A wheel turned down moves the text up by as far as it would scroll a page, in lines;
  // Ctrl with it zooms, as the browser does.
  // Over the keys shown on ?, the wheel and a finger scroll those instead.
  function onWheel(event) {
    if (state === 'ended' || event.ctrlKey || !helpElement.hidden) return;
    event.preventDefault();
    const rowHeight = cellPixels('--ch');
    const cellWidth = cellPixels('--cw');
    let rows = event.deltaY / rowHeight;
    let columns = event.deltaX / cellWidth;
    if (event.deltaMode === WheelEvent.DOM_DELTA_LINE) {
      rows = event.deltaY;
      columns = event.deltaX * rowHeight / cellWidth;
    } else if (event.deltaMode === WheelEvent.DOM_DELTA_PAGE) {
      rows = event.deltaY * pageLines;
      columns = event.deltaX * sideStep;
    }
    feed(moveWords(wheelRows.add(rows), wheelColumns.add(columns)));
  }

  // One finger: up or down, the text follows it line by line, and a swipe still fast when
  // the finger leaves goes on by a page; sideways, the view steps 20 columns for each 20
  // the finger covers. Two fingers are the browser's (zoom).
  let swipe = null;

  // The moves go to the element the finger first touched, even once a redraw has taken it
  // out of the page, so that is where they are listened to.
  function onTouchStart(event) {
    endSwipe();
    if (state === 'ended' || event.touches.length !== 1 || !helpElement.hidden) return;
    const { clientX: x, clientY: y } = event.touches[0];
    swipe = { x, y, axis: null, rows: new Travel(1), columns: new Travel(sideStep),
              trail: [[event.timeStamp, y]], target: event.target };
    swipe.target.addEventListener('touchmove', onTouchMove, { passive: false });
    swipe.target.addEventListener('touchend', onTouchEnd);
    swipe.target.addEventListener('touchcancel', endSwipe);
  }

  function endSwipe() {
    if (swipe === null) return;
    swipe.target.removeEventListener('touchmove', onTouchMove);
    swipe.target.removeEventListener('touchend', onTouchEnd);
    swipe.target.removeEventListener('touchcancel', endSwipe);
    swipe = null;
  }

  function onTouchMove(event) {
    if (event.touches.length !== 1 || state === 'ended') {
      endSwipe();
      return;
    }
    if (event.cancelable) event.preventDefault();
    const { clientX: x, clientY: y } = event.touches[0];
    if (swipe.axis === null) {
      if (Math.hypot(x - swipe.x, y - swipe.y) < 8) return;
      swipe.axis = Math.abs(x - swipe.x) > Math.abs(y - swipe.y) ? 'x' : 'y';
    }
    swipe.trail.push([event.timeStamp, y]);
    if (swipe.axis === 'y') {
      feed(moveWords(swipe.rows.add((swipe.y - y) / cellPixels('--ch')), 0));
    } else {
      feed(moveWords(0, swipe.columns.add((swipe.x - x) / cellPixels('--cw'))));
    }
    swipe.x = x;
    swipe.y = y;
  }

  function onTouchEnd(event) {
    const vertical = swipe.axis === 'y';
    // Where the finger was 100 ms before it left, from the latest move before then.
    const since = event.timeStamp - 100;
    let from = swipe.trail[0][1];
    for (const [time, y] of swipe.trail) {
      if (time <= since) from = y;
    }
    const covered = swipe.y - from;
    endSwipe();
    if (vertical && Math.abs(covered) >= flingPixels) {
      feed([covered < 0 ? page.keys.PageDown : page.keys.PageUp]);
    }
  }

  stageElement.addEventListener('wheel', onWheel, { passive: false });
  stageElement.addEventListener('touchstart', onTouchStart, { passive: true });

  // --- The key bar, the legend and "Read again". ---

  // A tap on the page's buttons leaves the focus where it is: on the screen, or where the
  // device's keyboard types.
  for (const button of document.querySelectorAll('#controls button, #again')) {
    button.addEventListener('pointerdown', (event) => event.preventDefault());
  }

  // The key bar's rows: each key a label and the event name of its word; "Type" brings up
  // the device's keyboard, or puts it away.
  const keyBarRows = [
    [['Esc', 'Escape'], ['F', 'F'], ['C', 'C'], ['N', 'N'], ['T', 'T'], ['Type', null],
     ['Enter', 'Enter']],
    [['Home', 'Home'], ['PgUp', 'PageUp'], ['PgDn', 'PageDown'], ['End', 'End'],
     ['\u2190', 'ArrowLeft'], ['\u2191', 'ArrowUp'], ['\u2193', 'ArrowDown'],
     ['\u2192', 'ArrowRight']],
    Array.from({ length: 10 }, (_, k) => ['F' + (k + 1), 'F' + (k + 1)]),
  ];

  // A key types its word; after one that opens a prompt, the device's keyboard comes up for
  // the text. Over the keys shown, a key only hides them, as the keyboard's keys do.
  function pressKeyBar(name) {
    if (name === null) {
      if (document.activeElement === typingElement) {
        screenElement.focus();
      } else if (state !== 'ended') {
        typingElement.focus();
      }
      return;
    }
    if (state === 'ended') return;
    if (!helpElement.hidden) {
      showHelp(false);
      return;
    }
    feed([page.keys[name]]);
    if (inPrompt()) typingElement.focus();
  }

  function makeKeyBar() {
    for (const keys of keyBarRows) {
      const row = document.createElement('div');
      for (const [label, name] of keys) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = label;
        // The arrows by their names, for a screen reader.
        if (name !== null && name.startsWith('Arrow')) button.setAttribute('aria-label', name);
        button.addEventListener('pointerdown', (event) => event.preventDefault());
        button.addEventListener('click', () => pressKeyBar(name));
        row.append(button);
      }
      keyBarElement.append(row);
    }
  }

  function showPart(element, button, show) {
    element.hidden = !show;
    button.setAttribute('aria-expanded', String(show));
  }

  // The key bar shows where the main pointer is a finger, which has no keyboard with it,
  // until the reader says otherwise.
  const touchFirst = matchMedia('(pointer: coarse)');
  let keyBarChosen = false;
  legendButton.addEventListener('click', () =>
    showPart(legendElement, legendButton, legendElement.hidden));
  keyBarButton.addEventListener('click', () => {
    keyBarChosen = true;
    showPart(keyBarElement, keyBarButton, keyBarElement.hidden);
  });
  touchFirst.addEventListener('change', () => {
    if (!keyBarChosen) showPart(keyBarElement, keyBarButton, touchFirst.matches);
  });
  againElement.addEventListener('click', () => start(false));

  // --- Start. ---

  measureFont();
  makeRows();
  helpElement.append(...Array.from(legendElement.children, (part) => part.cloneNode(true)));
  makeKeyBar();
  showPart(keyBarElement, keyBarButton, touchFirst.matches);
  scale();
  new ResizeObserver(scale).observe(stageElement);
  window.addEventListener('resize', scale);
  start(true);

  // For tests: the cells with the cursor, and key words fed as if typed.
  window.mervalo = {
    screen() {
      const video = screenCells();
      const screen = { rows: [], cursor: screenCursor(), ended: state === 'ended' };
      for (let row = 0; row < screenRows; ++row) {
        const cellsOfRow = [];
        for (let at = row * screenColumns; at < (row + 1) * screenColumns; ++at) {
          cellsOfRow.push([video[2 * at], video[2 * at + 1]]);
        }
        screen.rows.push(cellsOfRow);
      }
      return screen;
    },
    keys(words) {
      feed(words);
    },
  };
})();
