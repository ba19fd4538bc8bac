"""Half-width katakana as old Shift-JIS text has them: every full-width katakana, voiced ones
included, and the CJK punctuation that JIS X 0201 holds, mapped to their half-width forms."""
import unicodedata

HALF = {}
for cp in range(0xFF61, 0xFFA0):
    HALF[unicodedata.normalize('NFKC', chr(cp))] = chr(cp)
for base in list(HALF):
    for mark in ('\uFF9E', '\uFF9F'):
        full = unicodedata.normalize('NFKC', HALF[base] + mark)
        if len(full) == 1:
            HALF[full] = HALF[base] + mark
