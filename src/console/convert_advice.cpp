/*
 * Picks the closing words of a refusal by the system and the encoding found: on Windows the code
 * page for PowerShell or the way through Notepad, elsewhere an iconv command with the source
 * encoding filled in.
 */
#include "console/convert_advice.h"

#include "console/i18n.h"

namespace telka {

std::string convert_advice(ForeignText text, bool windows) {
    if (windows) {
        // Notepad reads UTF-8 and UTF-16 by itself; EUC-JP and ISO-2022-JP it cannot
        if (text == ForeignText::euc_jp || text == ForeignText::iso2022_jp)
            return format(_("convert the file first: README-Windows.txt shows how, with PowerShell and code page %s"),
                          {text == ForeignText::euc_jp ? "51932" : "50220"});
        return _("save it as Shift-JIS first: open it in Notepad, choose Save As, and pick the encoding \"ANSI\" "
                 "(Shift-JIS on a Japanese Windows)");
    }
    const char* from = "UTF-8";
    // Marked text is plain UTF-16 to iconv, which takes the byte order from the mark; unmarked
    // text needs the order in the name.
    switch (text) {
    case ForeignText::utf8: from = "UTF-8"; break;
    case ForeignText::utf16_marked: from = "UTF-16"; break;
    case ForeignText::utf16le: from = "UTF-16LE"; break;
    case ForeignText::utf16be: from = "UTF-16BE"; break;
    case ForeignText::euc_jp: from = "EUC-JP"; break;
    case ForeignText::iso2022_jp: from = "ISO-2022-JP"; break;
    }
    return format(_("convert the file first, as iconv -f %s -t CP932 does"), {from});
}

}  // namespace telka
