// Writes url_cases.json: what Node's own WHATWG URL and URLSearchParams make of a table of inputs.
// url_test.cpp checks the C++ parser against every row. Run with Node 20 after changing the inputs:
//   node desktop/support/tests/gen_url_cases.mjs
import { writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

// Absolute inputs, by what they exercise.
const absolute = [
  // schemes, case, trimming, tabs and newlines
  'http://example.com/', 'HTTP://EXAMPLE.COM/', 'HtTpS://Example.Com/Path', 'ws://example.com/chat',
  'wss://example.com:443/chat', 'ftp://example.com:21/pub', 'a+b-c.d://host/', 'web+demo:/.//not-a-host/',
  '1http://example.com/', '  http://example.com/  ', '\u0000\u001f http://example.com/ \u0001',
  'ht\ttp://exa\nmple.com/p\ra\tth', 'http://example.com/\u0000?\u0001#\u001f', 'http:', 'http:/', 'http://',
  'sc:', 'sc:/', 'sc://', ':', '://example.com/', 'http:example.com', 'http:/example.com',
  'http:\\\\example.com\\a\\b', 'http:/\\/\\example.com', 'https:\\\\\\\\example.com/',
  // the origin rule of the desktop host
  'https://Example.COM:443///', 'http://localhost:3810', 'http://[::1]:3810/', 'http://127.0.0.1:3810',
  'http://localhost:3800/', 'https://api.trovena.io', 'https://api.trovena.io/', 'http://LOCALHOST:3810/',
  'http://localhost:03810', 'https://example.com?', 'https://example.com#', 'https://example.com/api/v1',
  'https://example.com:8443', 'http://example.com:80', 'http://example.com:443', 'https://example.com:80',
  'ftp://example.com:21', 'ws://example.com:80', 'wss://example.com:443', 'http://127.0.0.1:3810/api/v1/items?x=1',
  // userinfo
  'http://user:pass@example.com/', 'http://user@example.com/', 'http://:pass@example.com/', 'http://:@example.com/',
  'http://@example.com/', 'http://user:@example.com/', 'http://u:p:q@example.com/', 'http://u@v@example.com/',
  'http://a b:c d@example.com/', 'http://ü:é@example.com/', 'http://%41:%zz@example.com/',
  'http://user:pa/ss@example.com/', 'http://us;er:p=s@example.com/', 'http://u[]^|:p`{}@example.com/',
  'http://@/', 'http://user@/', 'http://a:b@/', 'sc://user:pass@host/', 'sc://@host/', 'sc://@/',
  'file://user@host/x', 'http://user:pass@example.com:8080/p?q#f', 'http://u\\@example.com/',
  // ports
  'http://example.com:0/', 'http://example.com:65535/', 'http://example.com:65536/', 'http://example.com:99999999999/',
  'http://example.com:/', 'http://example.com:0080/', 'http://example.com:8a/', 'http://example.com:-1/',
  'http://example.com: 80/', 'http://example.com:8080', 'http://example.com:8080?q', 'http://example.com:8080#f',
  'sc://host:123/', 'sc://host:99999/', 'sc://host:/', 'sc://:80/', 'file://host:80/x', 'http://:80/',
  'http://[::1]:/', 'http://[::1]:65536/', 'ws://host:443/', 'wss://host:80/',
  // IDNA
  'http://bücher.de/', 'http://xn--bcher-kva.de/', 'http://XN--BCHER-KVA.DE/', 'http://ÉXAMPLE.com/',
  'http://例え.テスト/', 'http://a。b．c｡d/', 'http://ｅｘａｍｐｌｅ．ｃｏｍ/', 'http://💩.la/', 'http://faß.de/',
  'http://Σ.com/', 'http://xn--a/', 'http://xn--/', 'http://xn--.com/', 'http://xn--a-ecp.ru/',
  'http://\u200cx.com/', 'http://x\u200dy.com/', 'http://a\u00adb.com/', 'http://\u00ad/', 'http://\u0301a.com/',
  'http://%C3%A9.com/', 'http://%zz.com/', 'http://%41.com/', 'http://a%2eb/', 'http://%ef%bf%bd.com/',
  'http://\ufffd.com/', 'http://\u3000.com/', 'http://％４１.com/', 'http://\u200b.com/', 'http://Ⓐ.com/',
  'http://Ⅰ.com/', 'http://\u2132.com/', 'http://a\u2488com/', 'http://≠.com/', 'http://\u05d0\u05d1.com/',
  'http://\u05d0a.com/', 'http://-é.com/', 'http://é-.com/', 'http://ab--é.com/', 'http://' + 'é'.repeat(70) + '.com/',
  'http://' + 'a'.repeat(70) + '.com/', 'http://example.com./', 'http://example..com/', 'http://。/',
  'http://../', 'http://a.b.c.d.e.f/', 'http://xn--zca.com/', 'http://\u0080.com/', 'http://\u00a0.com/',
  'http://xn--ab--.com/', 'http://xn---a.com/', 'http://\u0660\u06f0.com/', 'http://\u1100\u1160.com/',
  'https://münchen.example/straße?q=ü#ö', 'http://☃.net/', 'http://xn--n3h.net/', 'http://xn--N3H.net/',
  // forbidden host and domain code points
  'http://exa mple.com/', 'http://exa<mple.com/', 'http://exa^mple.com/', 'http://exa|mple.com/',
  'http://exa%mple.com/', 'http://exa%25mple.com/', 'http://exa%00mple.com/', 'http://exa%20mple.com/',
  'http://exa\u007fmple.com/', 'http://exa[mple.com/', 'http://exa]mple.com/', 'http://a@b@c/',
  'sc://exa mple/', 'sc://exa%20mple/', 'sc://exa<mple/', 'sc://exa^mple/', 'sc://exa|mple/', 'sc://ä/',
  'sc://EXAMPLE/', 'sc://%/', 'sc://a%zz/', 'sc://exa\u007fmple/', 'sc://\u0001/', 'sc://a.b%2Fc/',
  // IPv4
  'http://0x7f.1/', 'http://2130706433/', 'http://0300.0250.1.1/', 'http://127.0.0.1/', 'http://127.1/',
  'http://127.0.1/', 'http://0x7f000001/', 'http://017700000001/', 'http://0/', 'http://0x/', 'http://0x.0x.0x/',
  'http://1.2.3.4./', 'http://1.2.3.4../', 'http://1.2.3.4.5/', 'http://256.0.0.0/', 'http://1.256.0.0/',
  'http://1.2.3.256/', 'http://1.2.65535/', 'http://1.2.65536/', 'http://1.16777215/', 'http://1.16777216/',
  'http://4294967295/', 'http://4294967296/', 'http://0xffffffff/', 'http://0x100000000/', 'http://08/',
  'http://09.1/', 'http://0x1g/', 'http://1..2/', 'http://.1.2/', 'http://1.2.3.0x/', 'http://0X7F.0.0.1/',
  'http://00000000000000000000000000000001/', 'http://999999999999999999999/', 'http://foo.1/', 'http://1.foo/',
  'http://foo.0x4/', 'http://foo.09/', 'http://1.2.3.4.foo/', 'http://%31%32%37.0.0.1/', 'http://１２７.0.0.1/',
  'sc://0x7f.1/', 'sc://1.2.3.4/', 'file://0x7f.1/x', 'http://0..0x300/', 'http://12.34.56.78:90/',
  // IPv6
  'http://[::1]/', 'http://[::]/', 'http://[1:2:3:4:5:6:7:8]/', 'http://[1:0:0:0:0:0:0:8]/', 'http://[1:0:0:2:0:0:0:3]/',
  'http://[1:0:0:2:0:0:3:4]/', 'http://[0:0:1:0:0:0:0:0]/', 'http://[1::]/', 'http://[::1:2]/', 'http://[1:2::3:4]/',
  'http://[::ffff:1.2.3.4]/', 'http://[::1.2.3.4]/', 'http://[0:0:0:0:0:ffff:102:304]/', 'http://[1:2:3:4:5:6:1.2.3.4]/',
  'http://[1:2:3:4:5:6:7:1.2.3.4]/', 'http://[::1.2.3]/', 'http://[::1.2.3.4.5]/', 'http://[::1.2.3.256]/',
  'http://[::01.2.3.4]/', 'http://[::1.2.3.04]/', 'http://[ABCD:EF01::]/', 'http://[0000:0000::00001]/',
  'http://[12345::]/', 'http://[1:2:3:4:5:6:7:8:9]/', 'http://[1::2::3]/', 'http://[:1]/', 'http://[1:]/',
  'http://[1:2:3:4:5:6:7]/', 'http://[::1/', 'http://::1]/', 'http://[]/', 'http://[::1]x/', 'http://[::1%25eth0]/',
  'http://[:::]/', 'http://[1:::2]/', 'http://[::1.]/', 'http://[::.1.2.3]/', 'sc://[::1]/', 'sc://[::1/',
  'sc://[1::2::3]/', 'file://[::1]/x', 'http://[::127.0.0.1]:8080/',
  // paths
  'http://example.com/a/b/../c', 'http://example.com/a/./b/.', 'http://example.com/a/b/..', 'http://example.com/..',
  'http://example.com/../../a', 'http://example.com/a/%2e%2E/b', 'http://example.com/a/%2e/b', 'http://example.com/a/.%2e',
  'http://example.com/a/...', 'http://example.com/a/..b', 'http://example.com/a\\b\\..\\c', 'http://example.com//a//b',
  'http://example.com/ a"b<c>d`e{f}g|h^i', 'http://example.com/ü/€/𝄞', 'http://example.com/%zz/%2F/%', 'http://example.com/?#',
  'http://example.com/a?b/../c', 'http://example.com/a#b/../c', 'http://example.com/;a=b;c', 'http://example.com/\'x\'',
  'http://example.com/\u0001\u007f\u0080', 'http://example.com/a/b/.%2E/.%2e/c', 'http://example.com/$&+,:;=@!*()~',
  'sc://host/a/b/../c', 'sc://host/../..', 'sc://host/a\\b', 'sc://host/ a"b<c>`{}', 'sc:/a/../b', 'sc:/..//a',
  'sc:/.//a', 'sc://host', 'sc:///a', 'sc:////a', 'sc:/a/b/..', 'sc:/', 'sc:/.', 'sc://host/./..//a',
  // queries
  'http://example.com/?a=b&c=d', 'http://example.com/? "<>#`\'', 'http://example.com/?ü€', 'http://example.com/?%zz%41',
  'http://example.com/?a?b', 'http://example.com/?\\', 'http://example.com/?{}|^', 'sc://host/? "<>#`\'',
  'sc:opaque? "<>`\'', 'http://example.com?q', 'http://example.com/??', 'ws://example.com/?\'',
  // fragments
  'http://example.com/# "<>`\'', 'http://example.com/#ü#€', 'http://example.com/#a#b', 'http://example.com/#%zz',
  'http://example.com/#?', 'http://example.com/#\u0000\u007f', 'sc:opaque# "<>`', 'sc:#', 'sc:?#',
  // opaque paths
  'mailto:someone@example.com', 'mailto:Some One <someone@example.com>?subject=Hi There', 'data:text/plain,hello world',
  'data:,A%20brief%20note', 'data:text/html;base64,PGI+aGk8L2I+', 'tel:+1-555-0100', 'urn:isbn:0451450523',
  'javascript:alert(1)', 'about:blank', 'sc:a b', 'sc:a\u0001\u007f\u0080ü', 'sc:a/../b', 'sc:\\\\a\\b', 'sc:a  ?q',
  'sc:a  #f', 'sc:a%zz', 'sc:  a', 'blob:https://example.com:443/uuid', 'blob:http://example.com/uuid',
  'blob:ftp://example.com/x', 'blob:sc:x', 'blob:blob:https://example.com/', 'blob:', 'blob:d3958f5c',
  // file
  'file:///C:/dir/file', 'file:///C|/dir/file', 'file:C:/dir', 'file:/C:/dir', 'file://C:/dir', 'file:///c:/../..',
  'file:/C|/x/../../..', 'file:///C:', 'file:///C:/', 'file://localhost/etc/hosts', 'file://LOCALHOST/x',
  'file://localhost', 'file://server/share/x', 'file://SERVER/share', 'file://ser%20ver/', 'file://münchen/x',
  'file:///home/user/file.txt', 'file:relative', 'file:.', 'file:..', 'file:', 'file:/', 'file://', 'file:///',
  'file:?q', 'file:#f', 'file:///a/b/../..', 'file:\\\\server\\share', 'file:///localhost//cat', 'file://[::1]/',
  'file:///C:/a/b/../../../..', 'file:///C%3A/x', 'file:///C%7C/x', 'file:///CC:/x', 'file:///1:/x',
  'file:///C:x', 'file://host/C|/x', 'file://host/C|', 'file:///./C:/x', 'file:///a/C:/x', 'file:///?q#f',
  'file://localhost/C:/x', 'file:////server/share', 'FILE:///X',
];

// Relative references, each against every base below.
const bases = [
  'http://user:pass@example.com:8080/a/b/c?q#f', 'https://example.com/dir/file', 'sc://host/a/b?q',
  'sc:opaque?x', 'file:///C:/dir/file', 'file://server/share/x', 'file:///home/user/x',
];
const relative = [
  '', 'g', './g', 'g/', '/g', '//g', '?y', 'g?y', '#s', 'g#s', 'g?y#s', ';x', 'g;x?y#s', '.', './', '..',
  '../', '../g', '../..', '../../', '../../g', '../../../g', '/./g', '/../g', 'g.', '.g', 'g..', '..g',
  './../g', './g/.', 'g/./h', 'g/../h', '\\g', '\\\\g', '%2e%2E/g', '.%2e/g', '  g  ', 'g\tx\ny', 'C:/x',
  'C|/x', '/C:/x', '//C|/x', '?', '#', 'http:g', 'http:/g', 'sc:g', 'file:g', '//', '///g', '\\/g', 'g?#',
  'g#?', '//h:1/p', '//u@h', 'ü', '/%zz', '?ü', '#ü',
];

// Where Node 20's URL departs from the URL Standard, these rows hold the Standard's result (merged
// over Node's) and say why. The generator reports an entry that Node has come to agree with.
const bidi = 'UTS #46 CheckBidi: RFC 5893 rules 1 and 5 for a domain with a right-to-left label';
const standard = [
  ['http://a\u05d0.com/', null, { failure: true }, bidi],
  ['http://0.\u05d0/', null, { failure: true }, bidi],
  ['http://\u0661\u0662/', null, { failure: true }, bidi],
  ['http://xn--ab--.com/', null, { failure: true }, 'UTS #46: a Punycode label that decodes to ASCII only is an error'],
  ['sc://host/..', null, { href: 'sc://host/', path: '/' }, 'a ".." at the end of the path leaves an empty segment'],
  ['sc://host/../..', null, { href: 'sc://host/', path: '/' }, 'a ".." at the end of the path leaves an empty segment'],
  ['../..', 'sc://host/a/b?q', { href: 'sc://host/', path: '/' }, 'a ".." at the end of the path leaves an empty segment'],
  ...['g#s', 'g?y#s', 'g;x?y#s', 'g?#', 'g#?'].map((input) => [
    input, 'sc:opaque?x', { failure: true }, 'against a base with an opaque path only a fragment resolves',
  ]),
];
const standardResults = new Map(standard.map(([input, base, result, note]) => [JSON.stringify([input, base]), { result, note }]));
for (const [input, base] of standard) {
  if (base === null && !absolute.includes(input)) absolute.push(input);
}

function nodeRecord(input, base) {
  let u;
  try {
    u = base === null ? new URL(input) : new URL(input, base);
  } catch {
    return { input, base, failure: true };
  }
  const href = u.href;
  const afterScheme = href.slice(u.protocol.length);
  const hashAt = href.indexOf('#');
  const beforeHash = hashAt < 0 ? href : href.slice(0, hashAt);
  const queryAt = beforeHash.indexOf('?');
  return {
    input,
    base,
    href,
    origin: u.origin,
    host: afterScheme.startsWith('//') ? u.hostname : null,
    port: u.port === '' ? null : Number(u.port),
    path: u.pathname,
    query: queryAt < 0 ? null : beforeHash.slice(queryAt + 1),
    fragment: hashAt < 0 ? null : href.slice(hashAt + 1),
  };
}

function record(input, base) {
  const node = nodeRecord(input, base);
  const deviation = standardResults.get(JSON.stringify([input, base]));
  if (!deviation) return node;
  const { result, note } = deviation;
  const merged = result.failure ? { input, base, failure: true } : { ...node, ...result };
  if (JSON.stringify(merged) === JSON.stringify(node)) console.warn(`Node now agrees on ${input} (base ${base}); drop it`);
  return { ...merged, node_differs: note };
}

const parse = [];
for (const input of absolute) parse.push(record(input, null));
for (const base of bases) {
  for (const input of relative) parse.push(record(input, base));
}

// Setters, as the C++ Url offers them: set_query/set_fragment take the value without '?' or '#'
// and nothing for "none"; set_port takes a number or nothing; set_path takes the pathname.
const setters = [];
function setter(input, set, value) {
  const u = new URL(input);
  const cannotHavePort = u.hostname === '' || u.protocol === 'file:';
  if (set === 'query') u.search = value === null ? '' : '?' + value;
  if (set === 'fragment') u.hash = value === null ? '' : '#' + value;
  if (set === 'port') u.port = value === null ? '' : String(value);
  if (set === 'path') u.pathname = value;
  const row = { input, set, value, href: u.href };
  if (set === 'port') row.refused = cannotHavePort;
  setters.push(row);
}
for (const input of ['https://example.com/p?old#f', 'sc://host/p', 'sc:opaque  ?q', 'sc:opaque  #f', 'sc:opaque  ?q#f']) {
  for (const value of [null, '', 'a=b c', '?lead', "'#\"<>`ü", 'x\ty\nz']) setter(input, 'query', value);
}
for (const input of ['https://example.com/p?q#old', 'sc:opaque  #f', 'sc:opaque  ?q#f']) {
  for (const value of [null, '', 'a b', '#lead', "'#\"<>`ü{}", 'x\ty']) setter(input, 'fragment', value);
}
for (const input of ['http://localhost:3810/', 'https://example.com/', 'sc://host/', 'file:///x', 'sc:opaque', 'sc:///x']) {
  for (const value of [null, 3800, 80, 443, 0, 65535]) setter(input, 'port', value);
}
for (const input of ['https://example.com/a/b?q#f', 'sc://host/a', 'sc:/a', 'sc:opaque', 'file:///C:/x', 'file://host/y']) {
  for (const value of ['', '/', 'x/y', '/a/../b/./c', '\\a\\b', '?#', ' ü%zz', '//double', 'C|/z', '/C|/z']) {
    setter(input, 'path', value);
  }
}

// application/x-www-form-urlencoded. URLSearchParams drops a leading '?', which the parser does not,
// so such inputs go in behind an empty sequence.
const formInputs = [
  '', 'a=b', 'a=b&c=d', 'a=b&&c=d&', '&', '=', '==', 'a', 'a=', '=b', 'a=b=c', 'a+b=c+d', '%20=%2B', 'a=%zz%',
  'a=%', 'a=%4', 'a=%41%42', '%E2%82%AC=%C3', 'a=%FF%FE', 'ü=€', 'a=b;c=d', '?a=b', 'a%26b=c%3Dd', 'a=1&a=2',
  'ñ%C3%B1=%f0%9f%92%a9',
];
const form = [];
for (const input of formInputs) {
  const params = new URLSearchParams(input.startsWith('?') ? '&' + input : input);
  form.push({ parse: input, pairs: [...params] });
}
const formPairs = [
  [], [['a', 'b']], [['a b', 'c d']], [['', '']], [['&=?#', '+%']], [['ü', '€']], [['*-._', '~!\'()']],
  [['a', '1'], ['a', '2'], ['b', '']], [['\u0000\u001f', '\u007f']], [['/:;@[\\]^`{|}', '"<>$,']],
  [['client_id', 'trovena-desktop'], ['return_to', 'http://127.0.0.1:4321/auth/callback/abc'], ['state', 'x_y-z']],
];
for (const pairs of formPairs) form.push({ serialize: pairs, output: new URLSearchParams(pairs).toString() });

const out = { generated_by: `node ${process.version}`, parse, setters, form };
const target = fileURLToPath(new URL('./url_cases.json', import.meta.url));
// One row a line, so that a change of Node or of the inputs reads well in a diff.
const section = (rows) => '[\n' + rows.map((row) => '  ' + JSON.stringify(row)).join(',\n') + '\n ]';
const text = '{\n' + Object.entries(out).map(([key, value]) =>
  ` ${JSON.stringify(key)}: ${Array.isArray(value) ? section(value) : JSON.stringify(value)}`).join(',\n') + '\n}\n';
writeFileSync(target, text);
console.log(`${parse.length} parse rows, ${setters.length} setter rows, ${form.length} form rows -> ${target}`);
