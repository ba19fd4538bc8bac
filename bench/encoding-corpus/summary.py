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
    out={}
    for f in rows:
        enc,src,kind=f[0],f[1],f[2]; n=int(f[3]); ref=int(f[4])
        if cfg: acc = n-ref  # read (as UTF-8 or SJIS)
        else: acc = n-ref
        key=(enc if enc!='other' else 'other:'+src, kind)
        a=out.setdefault(key,[0,0,0,0])
        a[0]+=n; a[1]+=ref; a[2]+=acc
        if cfg and enc!='sjis': a[3]+=int(f[6])  # read as sjis silently
        if not cfg: a[3]+=int(f[9])
    return out
b=summ(load(sys.argv[1]), sys.argv[3]=='cfg'); a=summ(load(sys.argv[2]), sys.argv[3]=='cfg')
for k in sorted(set(b)|set(a)):
    x=b.get(k,[0,0,0,0]); y=a.get(k,[0,0,0,0])
    def pct(v,n): return '%d (%.2f%%)'%(v, 100.0*v/n) if n else '-'
    if k[0]=='sjis': print('%-22s %-5s files %6d  refused  before %-16s after %-16s' % (k[0],k[1],x[0],pct(x[1],x[0]),pct(y[1],y[0])))
    else: print('%-22s %-5s files %6d  accepted before %-16s after %-16s%s' % (k[0],k[1],x[0],pct(x[2],x[0]),pct(y[2],y[0]), ('  warned after %d'%y[3]) if sys.argv[3]!='cfg' and y[3] else ''))
