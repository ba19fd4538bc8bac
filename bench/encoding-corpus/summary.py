#!/usr/bin/env python3
"""Two tables of judge_corpus.sh (or of judge_config.sh, with "cfg"), before and after a change,
summed by encoding and kind: Shift-JIS files refused, files of the other encodings accepted
(with a warning or without). Usage: summary.py BEFORE AFTER msg|cfg
"""
import sys
def load(p, cfg=False):
    rows=[]
    for l in open(p):
        f=l.split()
        if not f or f[0]=='encoding' or len(f)<7: continue
        rows.append(f)
    return rows
def summ(rows, cfg):
    # msg: [files, refused, accepted, warned]; cfg: [files, refused, read as UTF-8, read as Shift-JIS, either way]
    out = {}
    for f in rows:
        enc, src, kind = f[0], f[1], f[2]
        key = (enc if enc != 'other' else 'other:' + src, kind)
        a = out.setdefault(key, [0, 0, 0, 0, 0])
        n, ref = int(f[3]), int(f[4])
        a[0] += n
        a[1] += ref
        if cfg:
            a[2] += int(f[5])
            a[3] += int(f[6])
            a[4] += int(f[7]) if len(f) > 7 else 0
        else:
            a[2] += n - ref
            a[3] += int(f[9]) if len(f) > 9 else 0
    return out

cfg = sys.argv[3] == 'cfg'
b = summ(load(sys.argv[1]), cfg)
a = summ(load(sys.argv[2]), cfg)
def pct(v, n):
    return '%d (%.2f%%)' % (v, 100.0 * v / n) if n else '-'
for k in sorted(set(b) | set(a)):
    x = b.get(k, [0] * 5)
    y = a.get(k, [0] * 5)
    if cfg:
        # what goes wrong: Shift-JIS refused or converted; UTF-8 read as Shift-JIS; others read at all
        if k[0] == 'sjis':
            what, wx, wy = 'refused or read as UTF-8', x[1] + x[2], y[1] + y[2]
        elif k[0] == 'utf8':
            what, wx, wy = 'read as Shift-JIS', x[3], y[3]
        else:
            what, wx, wy = 'read (not refused)', x[2] + x[3], y[2] + y[3]
        print('%-20s %-5s files %6d  %-24s before %-16s after %-16s  either way after %d' %
              (k[0], k[1], x[0], what, pct(wx, x[0]), pct(wy, y[0]), y[4]))
    elif k[0] == 'sjis':
        print('%-20s %-5s files %6d  refused  before %-16s after %-16s  warned after %d' %
              (k[0], k[1], x[0], pct(x[1], x[0]), pct(y[1], y[0]), y[3]))
    else:
        print('%-20s %-5s files %6d  accepted before %-16s after %-16s  warned after %d' %
              (k[0], k[1], x[0], pct(x[2], x[0]), pct(y[2], y[0]), y[3]))
