// The civilopedia editor's model from memory: any input reads into articles and picture entries and
// writes back to the same bytes. The first articles are rendered, given a new paragraph, emptied and
// given a title; each edit either happens, leaving a file that reads back to itself, or is refused
// leaving the bytes as they were, and undo gives back the very bytes read.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "edit/command.h"
#include "ops/pedia/pedia_document.h"
#include "ops/pedia/pedia_markup.h"

namespace {

using namespace vorn;
using gametext::GameTextRefused;
using gametext::PediaText;

template <class Change>
void attempt(pedia::PediaDocument& doc, Change change) {
    const std::string before = doc.book().civilopedia().bytes();
    try {
        change();
    } catch (const edit::EditRefused&) {
        if (doc.book().civilopedia().bytes() != before) std::abort();
    } catch (const GameTextRefused&) {
        if (doc.book().civilopedia().bytes() != before) std::abort();
    }
    const std::string after = doc.book().civilopedia().bytes();
    if (PediaText::parse(after).bytes() != after) std::abort();
}

// The toolbar's work on the notation: alignment keeps the lines, Left undoes Centre's centring,
// and taking marks apart drops just the marks it names.
void markupTools(const std::string& text) {
    const size_t lines = size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    const std::string centred = pedia::alignParagraphs(text, 0, lines - 1, true);
    const std::string left = pedia::alignParagraphs(centred, 0, lines - 1, false);
    if (size_t(std::count(centred.begin(), centred.end(), '\n')) + 1 != lines) std::abort();
    for (size_t i = 0; i < lines; ++i)
        if (pedia::paragraphCentred(left, i)) std::abort();
    size_t from = 0;
    for (size_t i = 0; i < lines && i < 20; ++i) {
        const size_t end = std::min(text.find('\n', from), text.size());
        const std::string_view line = std::string_view(text).substr(from, end - from);
        for (size_t a : {size_t(0), line.size() / 3, line.size() / 2})
            for (size_t b : {a, line.size() / 2, line.size()}) {
                if (b < a) continue;
                for (char open : {'{', '['}) {
                    (void)pedia::selectionMarked({{line, a, b}}, open);
                    for (const auto& u : pedia::unmarkSelection({{line, a, b}}, open))
                        if (u.line.size() + u.removed.size() != line.size()) std::abort();
                }
            }
        from = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    pedia::PediaDocument doc(pedia::PediaBook(PediaText::parse(input), PediaText::parse(input), {}), "c.txt", "i.txt");
    if (doc.book().civilopedia().bytes() != input || doc.book().icons().bytes() != input) std::abort();
    (void)doc.book().iconEntries();
    size_t n = 0;
    for (size_t i = 0; i < doc.book().articles().size() && n < 3; ++i, ++n) {
        const std::string key = doc.book().articles()[i].key;
        for (auto part : {pedia::ArticlePart::Text, pedia::ArticlePart::Description}) {
            (void)pedia::renderMarkup(doc.book().partLines(key, part));
            const std::string text = doc.book().partText(key, part);
            markupTools(text);
            attempt(doc, [&] { doc.setPart(key, part, text + "\n^" + std::string(130, 'w') + " " + input.substr(0, 200)); });
            attempt(doc, [&] { doc.setPart(key, part, ""); });
        }
        attempt(doc, [&] { doc.setTitle(key, "A title"); });
        (void)doc.book().iconsOf(key);
    }
    attempt(doc, [&] { doc.addGameConcept("Fuzzed"); });
    attempt(doc, [&] { doc.addArticle("PRTO_Fuzzed"); });
    while (doc.undoStack().canUndo()) doc.undo();
    if (doc.book().civilopedia().bytes() != input) std::abort();
    return 0;
}
