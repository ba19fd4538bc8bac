// Short Shift-JIS words that are valid UTF-8 by accident, and Japanese text in the encodings
// that a Shift-JIS reading would damage: what the tests of the encoding judgement are made of.
#pragma once

#include <string>

namespace telka::words {
const std::string kGenwaku = "\xE1\xBF\x98" "f";                 // 眩惑, UTF-8 "Ῐf"
const std::string kYudejiru = "\xE4\xA5\x82\xC5\x8F`";           // 茹で汁
const std::string kGakugaku = "\xE6\x80\x81X";                   // 諤々, UTF-8 "态X"
const std::string kRanran = "\xE0\xA3\x81X";                     // 爛々, UTF-8 U+08C1 "X"
const std::string kProse1 = "\x8D\xA1\x93\xFA\x82\xCD\x97\xC7\x82\xA2\x93V\x8B" "C\x82\xC5\x82\xB7\x81" "B";
const std::string kProse2 = "\x8F\x90\x96\xBC\x82\xF0\x93\xFC\x82\xEA\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81" "B";
const std::string kUtf8Prose1 = "\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF\xE8\x89\xAF\xE3\x81\x84\xE5\xA4\xA9\xE6\xB0\x97"
                                "\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82";
const std::string kUtf8Prose2 = "\xE7\xBD\xB2\xE5\x90\x8D\xE3\x82\x92\xE5\x85\xA5\xE3\x82\x8C\xE3\x81\xA6\xE3\x81\x8F"
                                "\xE3\x81\xA0\xE3\x81\x95\xE3\x81\x84\xE3\x80\x82";
const std::string kUtf8Nihon = "\xE6\x97\xA5\xE6\x9C\xAC";       // 日本
const std::string kUtf8Hitogomi = "\xE4\xBA\xBA\xE8\xBE\xBC";    // 人込, valid EUC-JP too (篋肴昭)
const std::string kEuc1 = "\xBA\xA3\xC6\xFC\xA4\xCF\xCE\xC9\xA4\xA4\xC5\xB7\xB5\xA4\xA4\xC7\xA4\xB9\xA1\xA3";
const std::string kEuc2 = "\xBD\xF0\xCC\xBE\xA4\xF2\xC6\xFE\xA4\xEC\xA4\xC6\xA4\xAF\xA4\xC0\xA4\xB5\xA4\xA4\xA1\xA3";
const std::string kJis1 = "\x1B$B:#F|$ONI$$E75$$G$9!#\x1B(B";
const std::string kJis2 = "\x1B$B=pL>$rF~$l$F$/$@$5$$!#\x1B(B";
const std::string kHalfWidth1 = "\xBA\xDD\xC6\xC1\xCA \xC3\xBD\xC4\xC3\xDE\xBD";  // ｺﾝﾆﾁﾊ ﾃｽﾄﾃﾞｽ
const std::string kHalfWidth2 = "\xD6\xDB\xBC\xB8";                             // ﾖﾛｼｸ
// half-width katakana around a kanji whose first byte is 0x8F: EUC-JP's prefix of JIS X 0212
const std::string kHalfWidthKanji = "\xC6\xC6\x8F\xC6\xC6\xC6\xC6";  // ﾆﾆ照ﾆﾆﾆ
const std::string kFushi = "\xE6\x85\x8E" "h";  // 諷刺, UTF-8 "慎h"
const std::string kKeibou = "\xE8\x81\x96[";    // 閨房, UTF-8 "聖["
}  // namespace telka::words
