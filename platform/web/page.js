// The page's side of the viewer: it answers the services the WebAssembly viewer imports
// (the screen over a CellScreen, the key read, the files), shows the cells as text, and
// turns the browser's key events into BIOS key words.
//
// `page` holds what mervalo wrote into the page: the viewer (`wasm`) and the document block
// (`block`), both base64, the block's position in the segment (`titleField`), the code page
// 437 glyphs (`glyphs`), the key words of the browser's key events (`keys`) and whether bit
// 7 of an attribute is a bright background (`brightBackgrounds`) rather than blinking.
'use strict';

(() => {
  const glyphs = Array.from(page.glyphs);
  const cells = new CellScreen();
  const screenElement = document.getElementById('screen');
  const cursorElement = document.getElementById('cursor');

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
    for (let k = 0; k < count; ++k) file.bytes.push(segment[(from + k) & 0xffff]);
  }

  function closeFile(handle) {
    const file = files.get(handle);
    if (file === undefined) return;
    files.delete(handle);
    const bytes = Uint8Array.from(file.bytes);
    if (file.what === aPrinter) {
      printText(bytes);
    } else if (file.what === aFile) {
      download(file.name, bytes);
    }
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

  // The key read unwinds the viewer's stack into its wait area (asyncify) when no key is
  // there; the page rewinds it, with the key, when one comes.
  const asyncifyUnwinding = 1;
  const asyncifyRewinding = 2;
  const keyQueue = [];
  let resumeKey = 0;
  let state = 'running';  // then 'waiting' for a key, or 'ended'

  function readKey() {
    if (viewer.asyncify_get_state() === asyncifyRewinding) {
      viewer.asyncify_stop_rewind();
      return resumeKey;
    }
    if (keyQueue.length > 0) return keyQueue.shift();
    viewer.asyncify_start_unwind(viewer.keyWaitArea());
    return 0;
  }

  const services = {
    setCursor: (row, column) => cells.setCursor(row, column),
    readCursor: () => cells.row << 8 | cells.column,
    scrollUp: (...window) => cells.scrollUp(...window),
    scrollDown: (...window) => cells.scrollDown(...window),
    writeCharAttr: (character, attribute, count) =>
      cells.writeCharAttr(character, attribute, count),
    teletype: (character) => cells.teletype(character),
    readKey,
    createFile,
    openFile,
    writeFile,
    closeFile,
  };

  const viewer = new WebAssembly.Instance(new WebAssembly.Module(decodeBase64(page.wasm)),
                                          { services }).exports;
  function viewerMemory() {
    return new Uint8Array(viewer.memory.buffer, viewer.segment(), 0x10000);
  }
  function memory() {
    return new Uint8Array(viewer.memory.buffer);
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
        state = 'ended';
        keyQueue.length = 0;
        document.removeEventListener('keydown', onKeyDown);
      }
      draw();
    }
  }

  function feed(words) {
    for (const word of words) keyQueue.push(word & 0xffff);
    while (state === 'waiting' && keyQueue.length > 0) {
      resumeKey = keyQueue.shift();
      viewer.asyncify_start_rewind(viewer.keyWaitArea());
      run();
    }
  }

  // --- The screen as text. ---

  // Which glyphs the font draws at another width than the cell, measured once, on a canvas
  // in the screen's font, so that no layout is needed for it.
  const narrowOrWide = new Set();
  let advance = 0.6;  // of the font size
  let height = 1.2;

  function measureFont() {
    const context = document.createElement('canvas').getContext('2d');
    context.font = '100px ' + getComputedStyle(screenElement).fontFamily;
    const metrics = context.measureText('M');
    advance = metrics.width / 100;
    if (metrics.fontBoundingBoxAscent !== undefined) {
      height = (metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent) / 100;
    }
    for (const glyph of new Set(glyphs)) {
      if (Math.abs(context.measureText(glyph).width - metrics.width) > 0.5) narrowOrWide.add(glyph);
    }
  }

  // Cells of 8 x 16 device pixels times the largest whole factor that fits the window. The
  // font fills a cell's height, so that box and block glyphs meet from row to row, and its
  // letter spacing makes every glyph one cell wide.
  function scale() {
    const ratio = window.devicePixelRatio || 1;
    const factor = Math.max(1, Math.floor(Math.min(window.innerWidth * ratio / 640,
                                                   window.innerHeight * ratio / 400)));
    const cellWidth = 8 * factor / ratio;
    const cellHeight = 16 * factor / ratio;
    const fontSize = cellHeight / height;
    const style = screenElement.style;
    style.setProperty('--cw', cellWidth + 'px');
    style.setProperty('--ch', cellHeight + 'px');
    style.setProperty('--fs', fontSize + 'px');
    style.setProperty('--ls', cellWidth - fontSize * advance + 'px');
    // Centred on whole device pixels too, which centring by the style sheet would not be.
    const left = Math.max(0, Math.floor((window.innerWidth * ratio - 640 * factor) / 2));
    const top = Math.max(0, Math.floor((window.innerHeight * ratio - 400 * factor) / 2));
    style.left = left / ratio + 'px';
    style.top = top / ratio + 'px';
  }

  function classesOf(attribute) {
    const foreground = attribute & 0x0f;
    if (page.brightBackgrounds) return 'f' + foreground + ' b' + (attribute >> 4);
    return 'f' + foreground + ' b' + (attribute >> 4 & 7) + (attribute & 0x80 ? ' k' : '');
  }

  const rows = [];
  const shown = { characters: new Uint8Array(2000), attributes: new Uint8Array(2000) };

  function makeRows() {
    for (let row = 0; row < CellScreen.rows; ++row) {
      const element = document.createElement('div');
      element.className = 'row';
      element.style.top = 'calc(' + row + ' * var(--ch))';
      screenElement.insertBefore(element, cursorElement);
      rows.push(element);
    }
  }

  function rowChanged(row) {
    const start = row * CellScreen.columns;
    for (let at = start; at < start + CellScreen.columns; ++at) {
      if (cells.characters[at] !== shown.characters[at] ||
          cells.attributes[at] !== shown.attributes[at]) return true;
    }
    return false;
  }

  // One span for each run of cells in one attribute, as wide as its cells, so that the
  // font's rounding cannot move the next run off its cell; and one for each odd-width glyph.
  function drawRow(row) {
    const start = row * CellScreen.columns;
    const end = start + CellScreen.columns;
    const spans = [];
    let at = start;
    while (at < end) {
      const attribute = cells.attributes[at];
      const span = document.createElement('span');
      span.className = classesOf(attribute);
      const first = at;
      let text = '';
      while (at < end && cells.attributes[at] === attribute) {
        const glyph = glyphs[cells.characters[at++]];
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
    shown.characters.set(cells.characters.subarray(start, end), start);
    shown.attributes.set(cells.attributes.subarray(start, end), start);
  }

  function drawCursor() {
    const visible = cells.row < CellScreen.rows && cells.column < CellScreen.columns;
    cursorElement.style.display = visible ? 'block' : 'none';
    if (!visible) return;
    // The PC's cursor: scan lines 13 and 14 of the cell, in its foreground colour.
    const style = cursorElement.style;
    style.left = 'calc(' + cells.column + ' * var(--cw))';
    style.top = 'calc(' + cells.row + ' * var(--ch) + 13 * var(--ch) / 16)';
    style.height = 'calc(2 * var(--ch) / 16)';
    cursorElement.className = 'f' + (cells.attributes[cells.row * 80 + cells.column] & 0x0f);
  }

  function draw() {
    for (let row = 0; row < CellScreen.rows; ++row) {
      if (rowChanged(row)) drawRow(row);
    }
    drawCursor();
  }

  // --- Keys. ---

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
    if (!character || prefix !== '') return undefined;
    // A character beyond ASCII comes as a PC gives one typed with Alt and the keypad
    // digits: scan code 0 and its code page 437 byte.
    const byte = glyphs.indexOf(key, 0x80);
    return byte < 0 ? undefined : byte;
  }

  function onKeyDown(event) {
    const word = keyWord(event);
    if (word === undefined) return;
    event.preventDefault();
    feed([word]);
  }

  // --- Start. ---

  measureFont();
  makeRows();
  scale();
  window.addEventListener('resize', scale);
  viewerMemory().set(decodeBase64(page.block), page.titleField);
  viewer.setTitleField(page.titleField);
  document.addEventListener('keydown', onKeyDown);
  run();
  screenElement.focus();

  // For tests: the cells with the cursor, and key words fed as if typed.
  window.mervalo = {
    screen() {
      const screen = { rows: [], cursor: [cells.row, cells.column], ended: state === 'ended' };
      for (let row = 0; row < CellScreen.rows; ++row) {
        const cellsOfRow = [];
        for (let column = 0; column < CellScreen.columns; ++column) {
          const at = row * CellScreen.columns + column;
          cellsOfRow.push([cells.characters[at], cells.attributes[at]]);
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
