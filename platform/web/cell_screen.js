// An 80 x 25 text screen that follows the PC BIOS video rules to the cell, for the page: the
// same rules as the host's cell screen model (platform/host/cell_screen.cpp), line for line,
// so that the page shows what the DOS executable and `mervalo view` show. A test runs both
// on the same calls and compares every cell.
//
// Arguments arrive as the BIOS takes them, bytes and a 16-bit count; a cell is a character
// byte and an attribute byte, at row * 80 + column.
'use strict';

class CellScreen {
  static rows = 25;
  static columns = 80;

  constructor() {
    this.characters = new Uint8Array(CellScreen.rows * CellScreen.columns);
    this.attributes = new Uint8Array(CellScreen.rows * CellScreen.columns);
    this.clear(0x20, 0x07);
  }

  // Fills every cell and puts the cursor home, as a cleared DOS screen is.
  clear(character, attribute) {
    this.characters.fill(character);
    this.attributes.fill(attribute);
    this.row = 0;
    this.column = 0;
  }

  // INT 10h function 02h. The BIOS keeps any position; writes land at row * 80 + column.
  setCursor(row, column) {
    this.row = row & 0xff;
    this.column = column & 0xff;
  }

  // Functions 06h and 07h: 0 lines, or more than the window holds, blanks the window.
  scrollUp(lines, attribute, top, left, bottom, right) {
    this.scroll(lines & 0xff, attribute, top, left, bottom, right);
  }

  scrollDown(lines, attribute, top, left, bottom, right) {
    this.scroll(-(lines & 0xff), attribute, top, left, bottom, right);
  }

  scroll(lines, attribute, top, left, bottom, right) {
    const columns = CellScreen.columns;
    top &= 0xff;
    left &= 0xff;
    bottom = Math.min(bottom & 0xff, CellScreen.rows - 1);
    right = Math.min(right & 0xff, columns - 1);
    if (top > bottom || left > right) return;
    const height = bottom - top + 1;
    let count = Math.abs(lines);
    if (count === 0 || count > height) count = height;  // blank the whole window
    const up = lines >= 0;
    for (let k = 0; k < height; ++k) {
      // Up: fill rows from the top; down: from the bottom, so no source is overwritten.
      const row = up ? top + k : bottom - k;
      const source = up ? row + count : row - count;
      const blank = up ? source > bottom : source < top;
      for (let column = left; column <= right; ++column) {
        const to = row * columns + column;
        const from = source * columns + column;
        this.characters[to] = blank ? 0x20 : this.characters[from];
        this.attributes[to] = blank ? attribute & 0xff : this.attributes[from];
      }
    }
  }

  // Function 09h: `count` copies from the cursor onward, row by row; the cursor stays.
  writeCharAttr(character, attribute, count) {
    const at = this.row * CellScreen.columns + this.column;
    const cells = CellScreen.rows * CellScreen.columns;
    count &= 0xffff;
    for (let k = 0; k < count && at + k < cells; ++k) {
      this.characters[at + k] = character & 0xff;
      this.attributes[at + k] = attribute & 0xff;
    }
  }

  lineFeed() {
    if (this.row < CellScreen.rows - 1) {
      ++this.row;
      return;
    }
    const cells = CellScreen.rows * CellScreen.columns;
    const at = Math.min(this.row * CellScreen.columns + this.column, cells - 1);
    this.scroll(1, this.attributes[at], 0, 0, CellScreen.rows - 1, CellScreen.columns - 1);
  }

  // Function 0Eh: BEL, BS, LF and CR act; other bytes print with the cell's attribute.
  // Past the last row the screen scrolls up, the new row taking the attribute of the cell
  // under the cursor.
  teletype(character) {
    switch (character & 0xff) {
      case 0x07:  // the bell sounds; nothing is printed
        return;
      case 0x08:
        if (this.column > 0) --this.column;
        return;
      case 0x0a:
        this.lineFeed();
        return;
      case 0x0d:
        this.column = 0;
        return;
      default:
        break;
    }
    const at = this.row * CellScreen.columns + this.column;
    if (at < CellScreen.rows * CellScreen.columns) this.characters[at] = character & 0xff;
    this.column = (this.column + 1) & 0xff;  // a byte, as the BIOS keeps it
    if (this.column >= CellScreen.columns) {
      this.column = 0;
      this.lineFeed();
    }
  }
}
