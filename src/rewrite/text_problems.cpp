#include "rewrite/text_problems.h"

#include "console/i18n.h"

namespace telka {

Fatal message_text_problem(const std::string& name, const TextProblem& problem) {
    return Fatal::bad_input(program_message(text_problem_text(name, problem)));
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
