#include "app/screen_reader.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <climits>

#include <wx/gauge.h>
#include <wx/stattext.h>

#include "app/message_layout.h"
#include "app/wrapped_text_view.h"

// GTK makes a widget's accessible through its class's get_accessible; wx's
// client area is one class for every window, so the view's widget is marked
// with its own accessible, which that class then hands out for it alone.
namespace {

constexpr const char* accessible_key = "replace-content-screen-reader-text";

struct ReportAccessible {
    GtkWidgetAccessible parent;
    const WrappedTextView* view;  // null once the view has let go
    gchar* name;                  // made when first asked for
};

struct ReportAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

void report_accessible_text_init(AtkTextIface* iface);

G_DEFINE_TYPE_WITH_CODE(ReportAccessible, report_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, report_accessible_text_init))

const WrappedTextView* viewOf(gpointer accessible) {
    return reinterpret_cast<ReportAccessible*>(accessible)->view;
}

gint clampOffset(std::size_t offset) {
    return static_cast<gint>(std::min<std::size_t>(offset, INT_MAX));
}

gint characterCount(const WrappedTextView& view) {
    return clampOffset(view.text().length());
}

gchar* utf8Range(const WrappedTextView& view, std::size_t start, std::size_t end) {
    return g_strdup(view.text().Mid(start, end - start).utf8_str());
}

// ATK passes -1 for "to the end"; offsets past it are cut to it.
std::size_t endOffset(const WrappedTextView& view, gint end) {
    const std::size_t length = view.text().length();
    return end < 0 ? length : std::min<std::size_t>(static_cast<std::size_t>(end), length);
}

gchar* getText(AtkText* text, gint start, gint end) {
    const WrappedTextView* view = viewOf(text);
    if (!view || start < 0) return g_strdup("");
    const std::size_t last = endOffset(*view, end);
    const std::size_t first = std::min<std::size_t>(static_cast<std::size_t>(start), last);
    return utf8Range(*view, first, last);
}

gint getCharacterCount(AtkText* text) {
    const WrappedTextView* view = viewOf(text);
    return view ? characterCount(*view) : 0;
}

gunichar getCharacterAtOffset(AtkText* text, gint offset) {
    const WrappedTextView* view = viewOf(text);
    if (!view || offset < 0 || static_cast<std::size_t>(offset) >= view->text().length()) return 0;
    return static_cast<gunichar>(view->text()[static_cast<std::size_t>(offset)].GetValue());
}

// The view has no caret: reading starts at the first row on the screen.
gint getCaretOffset(AtkText* text) {
    const WrappedTextView* view = viewOf(text);
    return view ? clampOffset(view->rowStart(view->GetVisibleRowsBegin())) : -1;
}

bool isBlank(wxUniChar character) {
    return character == L' ' || character == L'\n';
}

// A word runs to the start of the next one, its blanks included, as ATK counts it.
void wordAround(const wxString& text, std::size_t offset, std::size_t& start, std::size_t& end) {
    start = offset;
    while (start > 0 && !isBlank(text[start - 1])) --start;
    end = offset;
    while (end < text.length() && !isBlank(text[end])) ++end;
    while (end < text.length() && isBlank(text[end])) ++end;
}

// Lines are the view's rows, with the blank or LF each ends in; sentences and
// paragraphs are read as lines too, as a report of millions of numbers is one
// sentence.
gchar* stringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start_offset,
                      gint* end_offset) {
    *start_offset = *end_offset = 0;
    const WrappedTextView* view = viewOf(text);
    if (!view || offset < 0) return g_strdup("");
    const wxString& whole = view->text();
    const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(offset), whole.length());
    std::size_t start = at;
    std::size_t end = at;
    if (granularity == ATK_TEXT_GRANULARITY_CHAR) {
        end = std::min(at + 1, whole.length());
    } else if (granularity == ATK_TEXT_GRANULARITY_WORD) {
        wordAround(whole, at, start, end);
    } else {
        const std::size_t row = view->rowAt(at);
        start = view->rowStart(row);
        end = row + 1 < view->rowCount() ? view->rowStart(row + 1) : whole.length();
    }
    *start_offset = clampOffset(start);
    *end_offset = clampOffset(end);
    return utf8Range(*view, start, end);
}

gchar* textAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start_offset, gint* end_offset) {
    AtkTextGranularity granularity = ATK_TEXT_GRANULARITY_LINE;
    if (boundary == ATK_TEXT_BOUNDARY_CHAR) {
        granularity = ATK_TEXT_GRANULARITY_CHAR;
    } else if (boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END) {
        granularity = ATK_TEXT_GRANULARITY_WORD;
    }
    return stringAtOffset(text, offset, granularity, start_offset, end_offset);
}

void report_accessible_text_init(AtkTextIface* iface) {
    iface->get_text = getText;
    iface->get_character_count = getCharacterCount;
    iface->get_character_at_offset = getCharacterAtOffset;
    iface->get_caret_offset = getCaretOffset;
    iface->get_string_at_offset = stringAtOffset;
    iface->get_text_at_offset = textAtOffset;
}

const gchar* getName(AtkObject* object) {
    auto* report = reinterpret_cast<ReportAccessible*>(object);
    if (object->name) return object->name;
    if (!report->view) return nullptr;
    if (!report->name) report->name = g_strdup(wordsBeforeNumbers(report->view->text()).utf8_str());
    return report->name;
}

AtkStateSet* refStateSet(AtkObject* object) {
    AtkStateSet* states = ATK_OBJECT_CLASS(report_accessible_parent_class)->ref_state_set(object);
    atk_state_set_add_state(states, ATK_STATE_MULTI_LINE);
    atk_state_set_add_state(states, ATK_STATE_READ_ONLY);
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE_TEXT);
    return states;
}

void finalize(GObject* object) {
    g_free(reinterpret_cast<ReportAccessible*>(object)->name);
    G_OBJECT_CLASS(report_accessible_parent_class)->finalize(object);
}

void report_accessible_class_init(ReportAccessibleClass* klass) {
    ATK_OBJECT_CLASS(klass)->get_name = getName;
    ATK_OBJECT_CLASS(klass)->ref_state_set = refStateSet;
    G_OBJECT_CLASS(klass)->finalize = finalize;
}

void report_accessible_init(ReportAccessible* report) {
    report->view = nullptr;
    report->name = nullptr;
}

AtkObject* accessibleOf(GtkWidget* widget) {
    if (gpointer marked = g_object_get_data(G_OBJECT(widget), accessible_key)) return ATK_OBJECT(marked);
    // Any other widget of the class: what the class gave before, found up its
    // ancestry, where no class hands out the views' accessibles.
    GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(widget);
    while (klass->get_accessible == accessibleOf) klass = GTK_WIDGET_CLASS(g_type_class_peek_parent(klass));
    return klass->get_accessible(widget);
}

GtkWidget* clientArea(WrappedTextView& view) {
    return view.m_wxwindow ? view.m_wxwindow : view.m_widget;
}

}  // namespace

ScreenReaderText::ScreenReaderText(WrappedTextView& view) : view_(view) {
    GtkWidget* widget = clientArea(view);
    auto* report = static_cast<ReportAccessible*>(g_object_new(report_accessible_get_type(), "widget", widget, nullptr));
    report->view = &view;
    atk_object_initialize(ATK_OBJECT(report), widget);
    atk_object_set_role(ATK_OBJECT(report), ATK_ROLE_TEXT);
    g_object_set_data_full(G_OBJECT(widget), accessible_key, report, g_object_unref);
    GTK_WIDGET_GET_CLASS(widget)->get_accessible = accessibleOf;
    accessible_ = report;
}

ScreenReaderText::~ScreenReaderText() {
    // A screen reader may hold the accessible longer than the view lives.
    auto* report = static_cast<ReportAccessible*>(accessible_);
    report->view = nullptr;
    gtk_accessible_set_widget(GTK_ACCESSIBLE(report), nullptr);
    g_object_set_data(G_OBJECT(clientArea(view_)), accessible_key, nullptr);
}

void labelForScreenReaders(wxGauge& bar, wxStaticText& label) {
    AtkObject* bar_accessible = gtk_widget_get_accessible(bar.m_widget);
    AtkObject* label_accessible = gtk_widget_get_accessible(label.m_widget);
    atk_object_add_relationship(bar_accessible, ATK_RELATION_LABELLED_BY, label_accessible);
    atk_object_add_relationship(label_accessible, ATK_RELATION_LABEL_FOR, bar_accessible);
}
