/*
 * Reads names, text lines and labels straight from ATK objects in the test process. The free
 * functions look up the window's accessible anew and merely borrow it, while Held takes a
 * reference of its own, so the object outlives the widget it came from.
 */
#include "support/screen_reader.h"

#include <gtk/gtk.h>

#include <wx/window.h>

namespace screen_reader {
namespace {

// Where the window's content is: the client area of wx's own windows, else
// the native widget.
AtkObject* accessibleOf(wxWindow& window) {
    return gtk_widget_get_accessible(window.m_wxwindow ? window.m_wxwindow : window.m_widget);
}

std::optional<std::string> nameOf(AtkObject* accessible) {
    const gchar* text = atk_object_get_name(accessible);
    // A missing name gives nullopt, an empty one an empty string. ATK keeps the text, so it is
    // copied and not freed.
    if (!text) return std::nullopt;
    return std::string(text);
}

}  // namespace

std::optional<std::string> name(wxWindow& window) {
    return nameOf(accessibleOf(window));
}

std::vector<std::string> rows(wxWindow& window) {
    std::vector<std::string> lines;
    AtkObject* accessible = accessibleOf(window);
    if (!ATK_IS_TEXT(accessible)) return lines;
    AtkText* text = ATK_TEXT(accessible);
    const gint count = atk_text_get_character_count(text);
    for (gint offset = 0; offset < count;) {
        gint start = 0;
        gint end = 0;
        gchar* line = atk_text_get_string_at_offset(text, offset, ATK_TEXT_GRANULARITY_LINE, &start, &end);
        std::string read = line ? line : "";
        g_free(line);
        if (end <= offset) break;  // a reader that made no progress would loop forever
        // One character at most goes: "ab \n" reads as "ab ", and a bare "\n" stays as an empty
        // row.
        if (!read.empty() && (read.back() == ' ' || read.back() == '\n')) read.pop_back();
        lines.push_back(read);
        // Offsets count characters, not bytes, and end is exclusive: "one\ntwo" gives 0 to 4, then
        // 4 to 7.
        offset = end;
    }
    return lines;
}

std::optional<std::string> label(wxWindow& window) {
    AtkRelationSet* relations = atk_object_ref_relation_set(accessibleOf(window));
    std::optional<std::string> read;
    if (AtkRelation* labelled_by = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY)) {
        GPtrArray* targets = atk_relation_get_target(labelled_by);
        if (targets->len > 0) read = nameOf(ATK_OBJECT(g_ptr_array_index(targets, 0)));
    }
    // The set came with a reference to give back; the name is already copied into read.
    g_object_unref(relations);
    return read;
}

Held::Held(wxWindow& window) : accessible_(g_object_ref(accessibleOf(window))) {}

Held::~Held() {
    g_object_unref(accessible_);
}

bool Held::readsAnything() const {
    AtkObject* accessible = ATK_OBJECT(accessible_);
    const gchar* text = atk_object_get_name(accessible);
    if (text && *text) return true;
    return ATK_IS_TEXT(accessible) && atk_text_get_character_count(ATK_TEXT(accessible)) > 0;
}

}  // namespace screen_reader
