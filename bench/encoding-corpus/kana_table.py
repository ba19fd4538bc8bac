#!/usr/bin/env python3
"""The table of kana pairs in src/text/encoding_guess.cpp (kKanaPairs): how often each
half-width katakana (0xA6..0xDF) follows another in Japanese read aloud, against 1 in 58, as the
rounded log2 of the ratio between -3 and 3, written as the digits '0'..'6'. The readings are
mecab's (apt-get install mecab mecab-ipadic-utf8) of the Japanese manual pages and message
catalogues on the machine. Usage: kana_table.py > table.inc
"""
import glob, gettext, gzip, math, subprocess

from halfwidth import HALF
lines = []
for page in sorted(glob.glob('/usr/share/man/ja/man*/*.gz')):
    try:
        lines += gzip.open(page).read().decode('utf-8').split('\n')
    except Exception:
        pass
for mo in sorted(glob.glob('/usr/share/locale/ja/LC_MESSAGES/*.mo')):
    try:
        cat = gettext.GNUTranslations(open(mo, 'rb'))._catalog
    except Exception:
        continue
    for v in cat.values():
        if isinstance(v, str):
            lines += v.split('\n')
text = '\n'.join(l for l in lines if any(ord(c) >= 0x3000 for c in l))
yomi = subprocess.run(['mecab', '-Oyomi'], input=text, capture_output=True, text=True).stdout
pairs, firsts = {}, {}
for line in yomi.split('\n'):
    run = b''
    for c in line + '\n':
        h = HALF.get(c)
        b = h.encode('cp932') if h else b''
        if b and all(0xA6 <= x <= 0xDF for x in b):
            run += b
            continue
        for x, y in zip(run, run[1:]):
            pairs[(x, y)] = pairs.get((x, y), 0) + 1
            firsts[x] = firsts.get(x, 0) + 1
        run = b''
out = []
for x in range(0xA6, 0xE0):
    row = ''
    for y in range(0xA6, 0xE0):
        n, total = pairs.get((x, y), 0), firsts.get(x, 0)
        v = round(math.log2(n / total * 58)) if n and total else -3
        row += chr(ord('0') + max(-3, min(3, v)) + 3)
    out.append(row)
print('\n'.join('    "%s"' % r for r in out))
