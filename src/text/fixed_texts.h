// The old program's own texts, byte for byte in Shift-JIS: shown as they always were and never
// translated. The messages of telka's own go through _() instead.
#pragma once

namespace telka::fixed {

// "ＺＲ専用マルチシグネチャ作成ツール　『ＴＥＬＫＡ』　ver0.13/DOS\n": the banner.
inline constexpr char kBanner[] =
    "\x82y\x82q\x90\xEA\x97p\x83}\x83\x8B\x83`\x83V\x83O\x83l\x83`\x83\x83\x8D\xEC\x90\xAC\x83" "c\x81[\x83\x8B"
    "\x81@\x81w\x82s\x82" "d\x82k\x82j\x82`\x81x\x81@ver0.13/DOS\n";

// The same in UTF-8, as the code-page converter gives it: a run that shows nothing else in
// Japanese need not load the converter.
inline constexpr char kBannerUtf8[] =
    "\xEF\xBC\xBA\xEF\xBC\xB2\xE5\xB0\x82\xE7\x94\xA8\xE3\x83\x9E\xE3\x83\xAB\xE3\x83\x81\xE3\x82\xB7\xE3\x82\xB0"
    "\xE3\x83\x8D\xE3\x83\x81\xE3\x83\xA3\xE4\xBD\x9C\xE6\x88\x90\xE3\x83\x84\xE3\x83\xBC\xE3\x83\xAB\xE3\x80\x80"
    "\xE3\x80\x8E\xEF\xBC\xB4\xEF\xBC\xA5\xEF\xBC\xAC\xEF\xBC\xAB\xEF\xBC\xA1\xE3\x80\x8F\xE3\x80\x80ver0.13/DOS\n";

// "　使い方：例）　B:\QRZ\TEXT>TELKA HOB.TXT ﾘﾀｰﾝ\n", "\n",
// "　　　カレントディレクトリに TELKA.CFG が必要です\n": the usage text.
inline constexpr char kUsage[] =
    "\x81@\x8Eg\x82\xA2\x95\xFB\x81" "F\x97\xE1\x81j\x81@B:\\QRZ\\TEXT>TELKA HOB.TXT \xD8\xC0\xB0\xDD\n"
    "\n"
    "\x81@\x81@\x81@\x83J\x83\x8C\x83\x93\x83g\x83" "f\x83" "B\x83\x8C\x83N\x83g\x83\x8A\x82\xC9 TELKA.CFG "
    "\x82\xAA\x95K\x97v\x82\xC5\x82\xB7\n";

// "ＣＦＧファイルがおかしいです:", followed by the error's number and a line end.
inline constexpr char kBadConfig[] =
    "\x82" "b\x82" "e\x82" "f\x83t\x83@\x83" "C\x83\x8B\x82\xAA\x82\xA8\x82\xA9\x82\xB5\x82\xA2\x82\xC5\x82\xB7:";

// Followed by the path and a line end.
inline constexpr char kFileNotFound[] = "File not found --- ";
inline constexpr char kNotCreated[] = "File can not created --- ";

// A message body without its end line.
inline constexpr char kBodyError[] = " --- error ---\n";

}  // namespace telka::fixed
