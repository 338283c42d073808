// Copies the symbols the program uses from the icon package into resources/images:
//   node copy-symbols.mjs <package folder> <repository root>
// Each copy keeps the package's path data unchanged and only sets its size and colour, and
// names its source in a comment, so every picture can be traced back and copied again.
import fs from 'node:fs';
import path from 'node:path';

const [pkg, root] = process.argv.slice(2);
const version = JSON.parse(fs.readFileSync(path.join(pkg, 'package.json'), 'utf8')).version;
const here = path.dirname(new URL(import.meta.url).pathname);
const images = path.join(root, 'resources', 'images');

function symbolPath(name) {
  const svg = fs.readFileSync(path.join(pkg, 'svg', name + '.svg'), 'utf8');
  const paths = [...svg.matchAll(/<path[^>]*\sd="([^"]+)"/g)].map((m) => m[1]);
  if (paths.length === 0) throw new Error('no path in ' + name);
  return paths.join(' ');
}

function write(folder, picture, symbol, size, colour) {
  const out = path.join(images, folder, picture + '.svg');
  const text =
    `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 24 24">` +
    `<!-- ${symbol} from @mdi/svg ${version}, Apache License 2.0 -->` +
    `<path fill="${colour}" d="${symbolPath(symbol)}"/></svg>\n`;
  fs.mkdirSync(path.dirname(out), { recursive: true });
  fs.writeFileSync(out, text);
}

function lines(file) {
  return fs.readFileSync(path.join(here, file), 'utf8').split('\n')
    .map((l) => l.trim()).filter((l) => l && !l.startsWith('#'));
}

let count = 0;
for (const line of lines('icons.txt')) {
  const [picture, symbol] = line.split(/\s+/);
  write('icons', picture, symbol, 96, '#000000');
  ++count;
}
for (const line of lines('symbols.txt')) {
  const [picture, symbol, size, colour] = line.split(/\s+/);
  write('symbols', picture, symbol, Number(size), colour || '#000000');
  ++count;
}
fs.copyFileSync(path.join(pkg, 'LICENSE'), path.join(images, 'LICENSE-mdi.txt'));
console.log(`copied ${count} symbols from @mdi/svg ${version}`);
