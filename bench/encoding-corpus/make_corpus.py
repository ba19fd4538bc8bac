#!/usr/bin/env python3
"""Message files of real Japanese text, each in CP932, UTF-8, EUC-JP and ISO-2022-JP.

Sources (all on the machine or from Debian packages): the Japanese gettext catalogues
/usr/share/locale/ja/LC_MESSAGES/*.mo, the Japanese manual pages /usr/share/man/ja, and the
words of the SKK dictionary (apt-get install skkdic). Usage: make_corpus.py OUT_DIR
Each file: a DW command line and ASCII lines (past 256 bytes, which telka would leave alone),
the Japanese lines, a marker line and /ES; CR LF line ends. Only lines that all four encodings
hold are kept, so that the four files of a text hold the same characters.
"""
import glob, gettext, gzip, os, random, sys

out = sys.argv[1]
ENCODINGS = {'sjis': 'cp932', 'utf8': 'utf-8', 'euc': 'euc_jp', 'jis': 'iso2022_jp'}
HEAD = ['DW;CHAT;corpus', 'An ASCII line or two, as a message file has them before its text,',
        'so that the file is past the 256 bytes that telka leaves alone.', '',
        'x' * 70, 'y' * 70]

def japanese(line):
    return any(ord(c) >= 0x3000 for c in line)

def holdable(line):
    for enc in ENCODINGS.values():
        try:
            line.encode(enc)
        except UnicodeEncodeError:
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
                f.write(l.encode(enc) + b'\r\n')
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
for (source, kind), n in sorted(count.items()):
    print(source, kind, n)
