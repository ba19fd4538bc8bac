/*
 * Puts a platform's outcome into words for a message. status_text() gives the reason and, where
 * holders were asked for, who has the file open; lost_text() wraps that reason in a sentence about
 * the part of a file that could not be carried over.
 */
#include "console/status_text.h"

#include "console/i18n.h"

namespace telka {

namespace {

std::string kind_text(const Status& st) {
    // The platform's own reason wins over the words for its code. A code without words here and
    // without a reason gives an empty text.
    if (!st.reason.empty()) return st.reason;
    switch (st.code) {
    case Status::is_folder: return _("is a directory");
    case Status::not_regular: return _("not a regular file");
    default: return st.reason;
    }
}

}  // namespace

std::string status_text(const Status& st) {
    std::string text = kind_text(st);
    // An unset list adds nothing, while a list that is set but empty still says that the holder is
    // unknown. Reason R with holders A and B gives "R; held by A, B".
    if (!st.holders) return text;
    std::string names;
    for (const std::string& name : *st.holders) names += (names.empty() ? "" : ", ") + name;
    return text + "; " + (names.empty() ? _("Windows does not say which program holds it")
                                         : format(_("held by %s"), {names}));
}

std::string lost_text(const LostAttribute& lost) {
    const std::string why = status_text(lost.why);
    switch (lost.part) {
    // Goes on to the general sentence below the switch, which also serves a value that no case
    // names.
    case LostAttribute::attributes: break;
    case LostAttribute::attribute: return format(_("the attribute %s is not kept: %s"), {lost.name, why});
    case LostAttribute::owner:
        // only an administrator may give a file to another user: the others keep it as theirs
        return lost.refused ? format(_("its owner cannot be kept: %s"), {why})
                            : format(_("its owner %s is not kept (%s): the rewritten file is yours"), {lost.name, why});
    case LostAttribute::group: return format(_("its group cannot be kept: %s"), {why});
    case LostAttribute::permissions: return format(_("its permissions cannot be kept: %s"), {why});
    case LostAttribute::auditing: return format(_("its auditing entries cannot be kept: %s"), {why});
    case LostAttribute::streams: return format(_("its alternate data streams cannot be kept: %s"), {why});
    case LostAttribute::stream: return format(_("its alternate data stream %s cannot be kept: %s"), {lost.name, why});
    case LostAttribute::basic_info: return format(_("its attributes and creation time cannot be kept: %s"), {why});
    case LostAttribute::compression: return format(_("its compression cannot be kept: %s"), {why});
    case LostAttribute::encryption: return format(_("its encryption cannot be kept: %s"), {why});
    }
    return format(_("its attributes are not kept: %s"), {why});
}

}  // namespace telka
