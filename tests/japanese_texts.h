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

// Short UTF-8 words that are valid CP932 as well: their Shift-JIS readings are rare kanji broken
// by half-width kana and symbols (珈琲 reads 迴育栖, 林三郎 譫嶺ｸ蛾ヮ).
const std::string kUtf8Coffee = "\xE7\x8F\x88\xE7\x90\xB2";             // 珈琲
const std::string kUtf8Udon = "\xE9\xA5\x82\xE9\xA3\xA9";               // 饂飩
const std::string kUtf8Rose = "\xE8\x96\x94\xE8\x96\x87";               // 薔薇
const std::string kUtf8Takada = "\xE9\xAB\x99\xE7\x94\xB0";             // 髙田
const std::string kUtf8Saburo = "\xE6\x9E\x97\xE4\xB8\x89\xE9\x83\x8E"; // 林三郎
// UTF-8 that is valid EUC-JP too
const std::string kUtf8Marie = "\xE6\xAF\xAC\xE7\xB5\xB5";   // 毬絵
const std::string kUtf8Osawa = "\xE5\xA4\xA7\xE6\xBE\xA4";   // 大澤
const std::string kUtf8Tosho = "\xE5\xB3\xB6\xE5\xB6\xBC";   // 島嶼
// EUC-JP that reads as Shift-JIS: half-width katakana (0x8E and a byte), which read as kanji of
// first byte 0x8E, and text whose bytes all lie in 0xA1..0xDF, which reads as half-width katakana
const std::string kEucEtsujiro = "\x8E\xB4\x8E\xC2\x8E\xBC\x8E\xDE\x8E\xDB\x8E\xB3";  // ｴﾂｼﾞﾛｳ, 雫篠湿酌杓宍
const std::string kEucTanaka = "\xC5\xC4\xC3\xE6 " + kEucEtsujiro;                  // 田中 ｴﾂｼﾞﾛｳ
const std::string kEucAisatsu = "\xA4\xA2\xA4\xA4\xA4\xB5\xA4\xC4";                // あいさつ, ､｢､､､ｵ､ﾂ
const std::string kEucFigure = "See (\xBF\xDE" "3)";                                 // 図, ｿﾞ
const std::string kEucAppendix = "\xC9\xD5\xCF\xBF A";                              // 付録, ﾉﾕﾏｿ
const std::string kEucCircled = "\xAD\xA1 ok";                                         // ①, ｭ｡
const std::string kEucBrackets = "\xA1\xD6the\xA1\xD7";                               // 「the」, ｡ﾖthe｡ﾗ
const std::string kEucQuoted = "\xA1\xD6\xA4\xCF\xA4\xA4\xA1\xD7";                  // 「はい」
// EUC-JP words of common kanji, most of whose bytes lie in 0xA1..0xDF: Shift-JIS reads them as
// half-width katakana that may be words (ｻ･ﾋﾚｱﾘ, ﾆ｣ｿｹ ﾊ｡ｻﾎ), with a kanji of level 2 here and there
const std::string kEucChemistry = "\xB2\xBD\xB3\xD8\xB9\xE7\xC0\xAE\xC9\xCA";  // 化学合成品
const std::string kEucSapporo = "\xBB\xA5\xCB\xDA\xB1\xD8";                    // 札幌駅
const std::string kEucFujimori = "\xC6\xA3\xBF\xB9";                            // 藤森
const std::string kEucFukushi = "\xCA\xA1\xBB\xCE";                             // 福士
const std::string kEucGeochemistry = "\xC3\xCF\xB5\xE5\xB2\xBD\xB3\xD8";    // 地球化学
// EUC-JP kanji whose Shift-JIS reading puts its brackets as no text does: 」 after a kana with no
// 「 before it, 「 at the end of the line
const std::string kEucEitatsu = "\xB1\xC9\xC3\xA3";  // 栄達, ｱﾉﾃ｣
const std::string kEucOken = "\xB2\xA6\xB8\xA2";     // 王権, ｲｦｸ｢
const std::string kEucSon = "\xC2\xB8";                // 存, ﾂｸ
// Chinese and Korean: two bytes 0xA1..0xFE to a character, as EUC-JP kanji
const std::string kGb18030 = "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4";  // 中文测试
const std::string kEucKr = "\xC7\xD1\xB1\xB9\xBE\xEE";              // 한국어
// Korean letters alone, which EUC-JP reads as hiragana: one said again, or a small one first
const std::string kEucKrLaugh = "\xA4\xBB\xA4\xBB\xA4\xBB \xC1\xF8\xC2\xA5 \xBF\xF4\xB1\xE2\xB4\xD9";  // ㅋㅋㅋ 진짜 웃기다, せせせ 遭促 数奄陥
const std::string kEucKrLetters = "\xA4\xA1\xA4\xA4\xA4\xA7 \xBC\xF8\xBC\xAD\xB7\xCE";          // ㄱㄴㄷ 순서로, ぁいぇ 授辞稽
// Shift-JIS written in half-width katakana, as old bulletin boards and dictionaries had it, that
// is valid EUC-JP or UTF-8 too; and kanji of first byte 0x8E, which EUC-JP's half-width katakana
// read as
const std::string kSjisKanjiKana = "\xE6\xA0\xB4";  // 譬ｴ, UTF-8 栴
const std::string kSjisBbs[] = {
    "Debian \xD8\xCC\xA7\xDA\xDD\xBD",                                                  // ﾘﾌｧﾚﾝｽ
    "\xD3\xB8\xBC\xDE",                                                                 // ﾓｸｼﾞ
    "\xBC\xDE\xAE\xBC\xAE\xB3",                                                         // ｼﾞｮｼｮｳ
    "3.4. \xCE\xDF\xCC\xDF\xBA\xDD",                                                    // ﾎﾟﾌﾟｺﾝ
    "\xCE\xDD\xBC\xAE\xCD\xC9\xCA\xDE\xB8\xDE\xCE\xB3\xBA\xB8",                         // ﾎﾝｼｮﾍﾉﾊﾞｸﾞﾎｳｺｸ
    "\xD3\xBB\xB2\xCA\xB2\xCC\xD4\xB6\xB2\xCD\xDD\xA6\xBD\xD9\xBA\xC4\xA6\xB7\xAE\xB6\xBC\xCF\xBD\xA1)",  // ...ｷｮｶｼﾏｽ｡)
    "1.1. \xBA\xDD\xBF\xB0\xD9\xC9\xB7\xBF",                                            // ｺﾝｿｰﾙﾉｷｿ
    "\xBD\xD6\xA1\xA3 --- Miquel",                                                      // ｽﾖ｡｣
    "\xE2\xA8 \xB9\xDD",                                                                // 筧 ｹﾝ
    "\x8E\xD4\x8E\xC9",                                                                 // 車舎
    "\x8E\xA9\x8E\xA1",                                                                 // 自治
    "\x8E\xD3",                                                                         // 謝
    "|Ctrl-T          |\xA6\xCF\xB0\xB8                                      |",        // ｦﾏｰｸ, EUC-JP ο宛
    "\xB9\xD9",                                                                         // ｹﾙ
    "#3\x8E\xB2",                                                                       // #3軸
};
}  // namespace telka::words
