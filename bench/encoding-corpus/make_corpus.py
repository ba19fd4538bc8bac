#!/usr/bin/env python3
"""Message files of real Japanese text, each in CP932, UTF-8, EUC-JP and ISO-2022-JP.

Sources (all on the machine or from Debian packages): the Japanese gettext catalogues
/usr/share/locale/ja/LC_MESSAGES/*.mo, the Japanese manual pages /usr/share/man/ja, and the
words of the SKK dictionary (apt-get install skkdic); the names of ENAMDICT (enamdict), the prose
of the Debian Reference (debian-reference-ja) and its readings by mecab (mecab, mecab-ipadic-utf8),
and the catalogues of European, Chinese and Korean (in other/). Usage: make_corpus.py OUT_DIR
Each file: a DW command line and ASCII lines (past 256 bytes, which telka would leave alone),
the Japanese lines, a marker line and /ES; CR LF line ends. Only lines that all four encodings
hold are kept, so that the four files of a text hold the same characters.
"""
import glob, gettext, gzip, os, random, sys

out = sys.argv[1]
ENCODINGS = {'sjis': 'cp932', 'utf8': 'utf-8', 'euc': 'euc_jp', 'jis': 'iso2022_jp'}
# Where the first codec cannot hold a line: EUC-JP's row 13 (①) as eucJP-ms has it, and
# ISO-2022-JP's half-width katakana (ESC ( I), which old mail and news software wrote.
FALLBACK = {'euc': ['euc_jis_2004'], 'jis': ['iso2022_jp_ext']}
HEAD = ['DW;CHAT;corpus', 'An ASCII line or two, as a message file has them before its text,',
        'so that the file is past the 256 bytes that telka leaves alone.', '',
        'x' * 70, 'y' * 70]

def japanese(line):
    return any(ord(c) >= 0x3000 for c in line)

def encode(key, line):
    for enc in [ENCODINGS[key]] + FALLBACK.get(key, []):
        try:
            return line.encode(enc)
        except UnicodeEncodeError:
            pass
    return None

def holdable(line):
    for key in ENCODINGS:
        if encode(key, line) is None:
            return False
    return '\x1b' not in line and '\r' not in line and '\x1a' not in line

count = {}
def write(source, name, lines):
    lines = [l for l in lines if holdable(l)]
    jp = sum(1 for l in lines if japanese(l))
    if jp == 0:
        return
    kind = 'one' if jp == 1 else 'many'
    body = HEAD + lines + ['*SIG*', '/ES']
    for key, enc in ENCODINGS.items():
        d = os.path.join(out, key, source, kind)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, name + '.TXT'), 'wb') as f:
            for l in body:
                f.write(encode(key, l) + b'\r\n')
    count[(source, kind)] = count.get((source, kind), 0) + 1

def chunks(lines, n):
    for i in range(0, len(lines), n):
        yield lines[i:i + n]

# gettext catalogues: the translations, in files of 40 lines
for mo in sorted(glob.glob('/usr/share/locale/ja/LC_MESSAGES/*.mo')):
    try:
        cat = gettext.GNUTranslations(open(mo, 'rb'))._catalog
    except Exception:
        continue
    lines = []
    for k, v in cat.items():
        if k == '' or not isinstance(v, str):
            continue
        lines += [l.rstrip() for l in v.split('\n') if l.strip()]
    base = os.path.basename(mo)[:-3]
    for i, part in enumerate(chunks(lines, 40)):
        write('mo', '%s-%d' % (base, i), part)

# manual pages, roff source, in files of 40 lines
for page in sorted(glob.glob('/usr/share/man/ja/man*/*.gz')):
    try:
        text = gzip.open(page).read().decode('utf-8')
    except Exception:
        continue
    lines = [l.rstrip() for l in text.split('\n') if l.strip()]
    base = os.path.basename(page)[:-3]
    for i, part in enumerate(chunks(lines, 40)):
        write('man', '%s-%d' % (base, i), part)

# dictionary words: the candidates of SKK-JISYO.L, one word alone and ten words to a file
words = []
for raw in open('/usr/share/skk/SKK-JISYO.L', 'rb'):
    try:
        line = raw.decode('euc_jis_2004')
    except UnicodeDecodeError:
        continue
    if line.startswith(';') or ' /' not in line:
        continue
    for cand in line.split(' /', 1)[1].strip().strip('/').split('/'):
        cand = cand.split(';')[0]
        if cand and not cand.startswith('(') and japanese(cand) and holdable(cand):
            words.append(cand)
words = sorted(set(words))
rng = random.Random(25)
rng.shuffle(words)
for i, w in enumerate(words[:20000]):
    write('skk-word', 'W%05d' % i, [w])
for i, part in enumerate(chunks(words[20000:60000], 10)):
    write('skk-ten', 'T%05d' % i, part)

# --- Sources added for half-width katakana, names, prose and short files ---

from halfwidth import HALF

def katakana(text):
    return ''.join(chr(ord(c) + 0x60) if 0x3041 <= ord(c) <= 0x3096 else c for c in text)

def half_width(text, only_katakana=False):
    out = []
    for c in text:
        if only_katakana and not (0x30A1 <= ord(c) <= 0x30FC):
            out.append(c)
        else:
            out.append(HALF.get(c, c))
    return ''.join(out)

def wholly_half_width(line):
    return all(ord(c) < 0x80 or 0xFF61 <= ord(c) <= 0xFF9F for c in line)

rng = random.Random(39)

# Personal names of ENAMDICT (apt-get install enamdict), with their readings in half-width
# katakana as address books and membership lists write them: one name alone, and five names
# with their readings to a file.
names = []
for raw in open('/usr/share/edict/enamdict', 'rb'):
    try:
        line = raw.decode('euc_jp')
    except UnicodeDecodeError:
        continue
    m = line.split(' /', 1)
    if len(m) != 2 or not any(t in m[1] for t in ('(s)', '(g)', '(f)', '(m)')):
        continue
    head = m[0].split(' [')
    if len(head) != 2:
        continue
    word, reading = head[0], head[1].rstrip(']')
    if japanese(word) and holdable(word):
        names.append((word, half_width(katakana(reading))))
rng.shuffle(names)
for i, (w, _) in enumerate(names[:10000]):
    write('name', 'N%05d' % i, [w])
for i in range(2000):
    part = names[10000 + 5 * i:10005 + 5 * i]
    write('name-hw', 'H%05d' % i, ['%s %s' % p for p in part])
for i in range(2000):
    w, r = names[30000 + i]
    write('name-hw1', 'R%05d' % i, ['%s %s' % (w, r)])

# Japanese prose: the Debian Reference (apt-get install debian-reference-ja), as written, and
# as old bulletin-board text wrote it: wholly in half-width katakana (mecab's readings), or with
# its katakana words in half-width.
prose = []
for raw in gzip.open('/usr/share/debian-reference/debian-reference.ja.txt.gz'):
    l = raw.decode('utf-8', 'replace').rstrip()
    if japanese(l) and holdable(l.strip()):
        prose.append(l.strip())
for i, part in enumerate(chunks(prose, 40)):
    write('ref', 'P%05d' % i, part)
sample = rng.sample(prose, 3000)
for i, l in enumerate(sample):
    write('ref-line', 'L%05d' % i, [l])
import subprocess
yomi = subprocess.run(['mecab', '-Oyomi'], input='\n'.join(prose[:6000]) + '\n', capture_output=True,
                      text=True).stdout.split('\n')
bbs = [h for h in (half_width(y.strip()) for y in yomi) if h and wholly_half_width(h) and any(ord(c) > 0x80 for c in h)]
for i, part in enumerate(chunks(bbs, 10)):
    write('bbs-hw', 'B%05d' % i, part)
for i, l in enumerate(bbs[:2000]):
    write('bbs-hw1', 'B%05d' % i, [l])
mixed = [half_width(l, only_katakana=True) for l in prose if any(0x30A1 <= ord(c) <= 0x30FC for c in l)]
for i, part in enumerate(chunks(mixed, 20)):
    write('kana-hw', 'K%05d' % i, part)

# Short files of dictionary words: two and three lines, and a word with a price, as a menu.
for i in range(5000):
    write('skk-two', 'A%05d' % i, words[60000 + 2 * i:60002 + 2 * i])
for i in range(5000):
    write('skk-three', 'C%05d' % i, words[70000 + 3 * i:70003 + 3 * i])
for i in range(3000):
    write('skk-price', 'M%05d' % i, ['%s %d' % (w, rng.randrange(100, 2000, 10)) for w in words[85000 + 2 * i:85002 + 2 * i]])

# English text whose only Japanese is a figure, an appendix, corner brackets or a circled
# number: EUC-JP of low rows.
english = [l.strip() for l in open('/usr/share/common-licenses/GPL-3') if len(l.strip()) > 20]
marks = ['\u56f3%d' % 1, '\u4ed8\u9332 A', '\u300c%s\u300d', '\u2460']
for i in range(1000):
    part = rng.sample(english, 4)
    part = [part[0] + ' (' + '\u56f3%d' % rng.randrange(1, 9) + ')', '\u4ed8\u9332 ' + part[1][:30],
            '\u300c' + part[2][:20] + '\u300d', '\u2460 ' + part[3]]
    write('marks', 'F%05d' % i, rng.sample(part, rng.randrange(2, 5)))

# Other encodings: European text (UTF-8 of two-byte sequences, and CP1252 or ISO-8859-5/7) and
# Chinese and Korean (GB18030, EUC-KR), from the catalogues of those languages.
OTHER = {'de': ['cp1252'], 'fr': ['cp1252'], 'ru': ['iso8859_5'], 'el': ['iso8859_7'],
         'zh_CN': ['gb18030'], 'ko': ['euc_kr']}
for lang, codecs in OTHER.items():
    lines = []
    for mo in sorted(glob.glob('/usr/share/locale/%s/LC_MESSAGES/*.mo' % lang))[:40]:
        try:
            cat = gettext.GNUTranslations(open(mo, 'rb'))._catalog
        except Exception:
            continue
        for k, v in cat.items():
            if k and isinstance(v, str):
                lines += [l.rstrip() for l in v.split('\n') if l.strip() and any(ord(c) > 0x7F for c in l)]
    rng.shuffle(lines)
    for key, codec in (('utf8', 'utf-8'), ('native', codecs[0])):
        for kind, size, n in (('one', 1, 1000), ('many', 5, 500)):
            d = os.path.join(out, 'other', '%s-%s' % (lang, key), kind)
            os.makedirs(d, exist_ok=True)
            for i in range(n):
                part = lines[(i * size) % max(1, len(lines) - size):][:size]
                try:
                    body = [l.encode(codec) for l in HEAD + part + ['*SIG*', '/ES']]
                except UnicodeEncodeError:
                    continue
                if any(b'\x1b' in b or b'\r' in b or b'\x1a' in b or b'\0' in b for b in body):
                    continue
                with open(os.path.join(d, 'O%05d.TXT' % i), 'wb') as f:
                    f.write(b''.join(b + b'\r\n' for b in body))
for (source, kind), n in sorted(count.items()):
    print(source, kind, n)
