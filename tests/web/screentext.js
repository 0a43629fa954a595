// Runs inside the page: the 25 rows of the text console read back from the
// canvas's pixels, as the window tests read them from the window: each 8x16
// cell matched against the program's console font (lit pixels in one colour,
// the rest in another; the lowest two rows may hold the cursor). Null while
// the canvas shows graphics, and until the program runs: its exports are
// there before the program is, and calling one then throws.
function quorlScreenText() {
  const canvas = document.getElementById('screen');
  if (!canvas || document.getElementById('picture').hidden || canvas.width !== 640 || canvas.height !== 400 || !window.Module ||
      !Module.calledRun || !Module._quorl_consoleglyph) return null;
  const px = canvas.getContext('2d').getImageData(0, 0, 640, 400).data;
  const glyphs = [];
  for (let c = 0; c < 256; ++c) {
    const at = Module._quorl_consoleglyph(c);
    glyphs.push(Module.HEAPU8.slice(at, at + 16));
  }
  const pixel = (x, y) => {
    const i = (y * 640 + x) * 4;
    return (px[i] << 16) | (px[i + 1] << 8) | px[i + 2];
  };
  function match(cell, skiprows) {
    const rows = 16 - skiprows;
    let uniform = true;
    for (let y = 0; y < rows; ++y) for (let x = 0; x < 8; ++x) uniform = uniform && cell[y][x] === cell[0][0];
    if (uniform) return ' ';
    for (let pass = 0; pass < 2; ++pass) {
      for (let c = 0; c < 256; ++c) {
        if ((c >= 32 && c < 127) !== (pass === 0)) continue;
        const g = glyphs[c];
        let ok = true, on = -1, off = -1;
        for (let y = 0; y < rows && ok; ++y) {
          for (let x = 0; x < 8 && ok; ++x) {
            const lit = (g[y] & (0x80 >> x)) !== 0;
            if (lit) {
              if (on < 0) on = cell[y][x];
              ok = cell[y][x] === on;
            } else {
              if (off < 0) off = cell[y][x];
              ok = cell[y][x] === off;
            }
          }
        }
        if (ok && on >= 0 && off >= 0 && on !== off) return String.fromCharCode(c);
      }
    }
    return null;
  }
  let text = '';
  for (let row = 0; row < 25; ++row) {
    let line = '';
    for (let col = 0; col < 80; ++col) {
      const cell = [];
      for (let y = 0; y < 16; ++y) {
        const r = [];
        for (let x = 0; x < 8; ++x) r.push(pixel(col * 8 + x, row * 16 + y));
        cell.push(r);
      }
      line += match(cell, 0) || match(cell, 2) || '?';
    }
    text += line.replace(/ +$/, '') + '\n';
  }
  return text;
}
module.exports = { quorlScreenText };
