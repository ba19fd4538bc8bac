#!/usr/bin/env python3
"""The table of kanji in src/text/encoding_guess.cpp (kKanji): how often each EUC-JP kanji of JIS
level 1 whose bytes both lie in 0xA1..0xDF (first bytes 0xB0..0xCF, second 0xA1..0xDF: 32 rows of
63, the kanji that Shift-JIS reads as two half-width katakana) occurs among those kanji in the
words of a dictionary, against 1 in 32 * 63, as the rounded log2 of the ratio between 0 and 3,
written as the digits '0'..'3' (a rare kanji counts for nothing, not against: names have them).
The words are the headwords of the IPA dictionary that mecab uses (apt-get install mecab-ipadic,
which mecab-ipadic-utf8 brings). Usage: kanji_table.py > table.inc
"""
import glob, math

count, total = {}, 0
for csv in sorted(glob.glob('/usr/share/mecab/dic/ipadic/*.csv')):
    for line in open(csv, 'rb').read().decode('euc_jp', 'replace').split('\n'):
        for c in line.split(',')[0]:
            try:
                b = c.encode('euc_jp')
            except UnicodeEncodeError:
                continue
            if len(b) == 2 and 0xB0 <= b[0] <= 0xCF and 0xA1 <= b[1] <= 0xDF:
                count[b] = count.get(b, 0) + 1
                total += 1
out = []
for x in range(0xB0, 0xD0):
    row = ''
    for y in range(0xA1, 0xE0):
        n = count.get(bytes([x, y]), 0)
        v = round(math.log2(n / total * 32 * 63)) if n else 0
        row += chr(ord('0') + max(0, min(3, v)))
    out.append(row)
print('\n'.join('    "%s"' % r for r in out))
