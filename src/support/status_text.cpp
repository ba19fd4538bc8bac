#include "support/status_text.h"

#include "support/i18n.h"

namespace telka {

std::string status_text(const Status& st) {
    if (!st.reason.empty()) return st.reason;
    switch (st.code) {
    case Status::is_folder: return _("is a directory");
    case Status::not_regular: return _("not a regular file");
    default: return st.reason;
    }
}

}  // namespace telka
