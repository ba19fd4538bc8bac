#include "rewrite/text_problems.h"

#include "console/convert_advice.h"
#include "console/i18n.h"

namespace telka {

Fatal message_text_problem(const std::string& name, const TextProblem& problem) {
    const std::string line = std::to_string(problem.line);
    std::string said;
    switch (problem.kind) {
    case TextProblem::Kind::text_after_ctrl_z:
        said = format(P_("%s:%s: a Ctrl-Z ends the text here, but %s byte follows it\n",
                         "%s:%s: a Ctrl-Z ends the text here, but %s bytes follow it\n",
                         static_cast<unsigned long>(problem.bytes)),
                      {name, line, std::to_string(problem.bytes)});
        break;
    case TextProblem::Kind::utf16_mark:
        said = format(_("%s: the file begins with a UTF-16 byte-order mark (a \"Unicode\" text), and telka reads "
                        "Shift-JIS text; %s\n"),
                      {name, convert_advice(ForeignText::utf16_marked)});
        break;
    case TextProblem::Kind::utf16le:
    case TextProblem::Kind::utf16be:
        said = format(_("%s: the file is UTF-16 text (a \"Unicode\" text without its byte-order mark), and telka reads "
                        "Shift-JIS text; %s\n"),
                      {name, convert_advice(problem.kind == TextProblem::Kind::utf16le ? ForeignText::utf16le
                                                                                       : ForeignText::utf16be)});
        break;
    case TextProblem::Kind::utf8_mark:
        said = format(_("%s: the file begins with a UTF-8 byte-order mark; telka reads Shift-JIS text\n"), {name});
        break;
    case TextProblem::Kind::lone_cr:
        said = format(_("%s:%s: a line ends with CR alone here; telka reads CR LF or LF line ends\n"), {name, line});
        break;
    case TextProblem::Kind::nul_byte:
        said = format(_("%s:%s: a NUL byte: this is not Shift-JIS text\n"), {name, line});
        break;
    case TextProblem::Kind::utf8:
        said = format(_("%s:%s: this line is UTF-8 text, and telka reads Shift-JIS text; %s\n"),
                      {name, line, convert_advice(ForeignText::utf8)});
        break;
    case TextProblem::Kind::euc_jp:
        said = format(_("%s:%s: the file is EUC-JP text, and telka reads Shift-JIS text; %s\n"),
                      {name, line, convert_advice(ForeignText::euc_jp)});
        break;
    case TextProblem::Kind::not_sjis:
        said = format(_("%s:%s: the file is not Shift-JIS text, which telka reads: its bytes are those of EUC-JP "
                        "without kana, or of Chinese or Korean text (GB18030, EUC-KR); convert it to Shift-JIS (CP932) "
                        "from the encoding it was saved in first\n"),
                      {name, line});
        break;
    case TextProblem::Kind::iso2022_jp:
        said = format(_("%s:%s: this line holds the escape sequences of ISO-2022-JP (the JIS code of mail), and telka "
                        "reads Shift-JIS text; %s\n"),
                      {name, line, convert_advice(ForeignText::iso2022_jp)});
        break;
    }
    return Fatal::bad_input(program_message(said));
}

std::string message_encoding_doubt(const std::string& name, const TextProblem& doubt) {
    if (!doubt.line) return {};
    const std::string line = std::to_string(doubt.line);
    if (doubt.kind == TextProblem::Kind::utf8)
        return format(_("%s:%s: warning: this line is valid UTF-8 of two-byte characters (letters such as é, ü or "
                        "Cyrillic ones, signs such as © or °), and the file holds no Shift-JIS character: telka "
                        "reads it as Shift-JIS, half-width katakana; if the file is UTF-8, convert it first, as "
                        "iconv -f UTF-8 -t CP932 does"),
                      {name, line});
    return format(_("%s:%s: warning: this line is neither Shift-JIS nor UTF-8 (it may be Latin-1 or CP1252 text), "
                    "and the file holds no Shift-JIS character: telka copies its bytes as they are"),
                  {name, line});
}

}  // namespace telka
