// Writes PCX pictures of every form DOS programs wrote, for the browser test's fixture
// project, and reads PPM images (the output of netpbm's pcxtoppm) to compare with.
// A picture is { width, height, rgb: Buffer of width * height * 3 bytes }.

function encodeRuns(line) {
  const out = [];
  for (let i = 0; i < line.length;) {
    let run = 1;
    while (i + run < line.length && line[i + run] === line[i] && run < 63) run++;
    if (run > 1 || (line[i] & 0xc0) === 0xc0) out.push(0xc0 | run);
    out.push(line[i]);
    i += run;
  }
  return out;
}

// form: { bits, planes, width, height, palette: [[r,g,b], ...], indices | colours,
//         encoded (default true), bytesPerLine (default: the fewest, made even) }
export function writePcx(form) {
  const { bits, planes, width, height } = form;
  const header = Buffer.alloc(128);
  header[0] = 0x0a;
  header[1] = 5;
  header[2] = form.encoded === false ? 0 : 1;
  header[3] = bits;
  header.writeUInt16LE(0, 4);
  header.writeUInt16LE(0, 6);
  header.writeUInt16LE(width - 1, 8);
  header.writeUInt16LE(height - 1, 10);
  header[65] = planes;
  const bpl = form.bytesPerLine ?? Math.ceil(Math.ceil((width * bits) / 8) / 2) * 2;
  header.writeUInt16LE(bpl, 66);
  const palette = form.palette ?? [];
  if (palette.length <= 16) palette.forEach((c, i) => c.forEach((v, k) => { header[16 + i * 3 + k] = v; }));
  const data = [];
  for (let y = 0; y < height; y++) {
    const line = [];
    for (let p = 0; p < planes; p++) {
      const plane = new Array(bpl).fill(0);
      for (let x = 0; x < width; x++) {
        const at = y * width + x;
        if (bits === 8 && planes >= 3) plane[x] = p < 3 ? form.colours[at][p] : 0x77;
        else if (bits === 8) plane[x] = form.indices[at];
        else {
          const value = (form.indices[at] >> (p * bits)) & ((1 << bits) - 1);
          const bit = x * bits;
          plane[bit >> 3] |= value << (8 - bits - (bit & 7));
        }
      }
      line.push(...plane);
    }
    data.push(...(form.encoded === false ? line : encodeRuns(line)));
  }
  const parts = [header, Buffer.from(data)];
  if (palette.length > 16) {
    const tail = Buffer.alloc(769);
    tail[0] = 0x0c;
    palette.forEach((c, i) => c.forEach((v, k) => { tail[1 + i * 3 + k] = v; }));
    parts.push(tail);
  }
  return Buffer.concat(parts);
}

// The picture a form shows: each pixel's colour.
export function formPicture(form) {
  const rgb = Buffer.alloc(form.width * form.height * 3);
  for (let i = 0; i < form.width * form.height; i++) {
    const c = form.colours ? form.colours[i] : form.palette[form.indices[i]];
    rgb[i * 3] = c[0];
    rgb[i * 3 + 1] = c[1];
    rgb[i * 3 + 2] = c[2];
  }
  return { width: form.width, height: form.height, rgb };
}

// A binary PPM (P6, maxval 255), as pcxtoppm writes it.
export function readPpm(bytes) {
  let at = 0;
  const token = () => {
    for (;;) {
      while (at < bytes.length && /\s/.test(String.fromCharCode(bytes[at]))) at++;
      if (bytes[at] !== 0x23) break;
      while (at < bytes.length && bytes[at] !== 0x0a) at++;
    }
    const start = at;
    while (at < bytes.length && !/\s/.test(String.fromCharCode(bytes[at]))) at++;
    return bytes.toString('latin1', start, at);
  };
  if (token() !== 'P6') throw new Error('not a binary PPM');
  const width = Number(token());
  const height = Number(token());
  if (Number(token()) !== 255) throw new Error('PPM maxval is not 255');
  at++;
  return { width, height, rgb: bytes.subarray(at, at + width * height * 3) };
}

// Colours that differ from each other and from the stage, one per palette entry.
export function palette(n) {
  const out = [];
  for (let i = 0; i < n; i++) out.push([(i * 53 + 17) & 0xff, (i * 97 + 200) & 0xff, (i * 31 + 90) & 0xff]);
  return out;
}

export function pattern(width, height, colours) {
  const out = [];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) out.push((Math.floor(x / 3) + y * 5 + Math.floor(y / 2)) % colours);
  }
  return out;
}
