/*
 * Builds a DocumentElement tree from XML text with QXmlStreamReader and walks it without
 * recursion. readDocumentTree keeps the path of open elements in a vector, and walkDocumentTree
 * keeps an explicit stack of frames. Each element owns its children through unique_ptr, and the
 * returned root owns the whole tree.
 */
#include "DocumentTree.h"

#include <QXmlStreamReader>

// A linear, case-sensitive scan that returns the first match when several children share a name.
const DocumentElement *DocumentElement::child(QStringView childName) const
{
    for (const auto &c : children)
        if (c->name == childName)
            return c.get();
    return nullptr;
}

std::unique_ptr<DocumentElement> readDocumentTree(const QString &xml, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::unique_ptr<DocumentElement>();
    };
    QXmlStreamReader reader(xml);
    std::unique_ptr<DocumentElement> root;
    std::vector<DocumentElement *> open; // the path from the root to the current element
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The check happens before the element is added: with 128 elements already open, a
            // 129th fails.
            if (int(open.size()) >= kMaxDocumentDepth)
                return fail(QStringLiteral("line %1: elements nested deeper than %2").arg(reader.lineNumber()).arg(kMaxDocumentDepth));
            auto e = std::make_unique<DocumentElement>();
            e->name = reader.name().toString();
            DocumentElement *raw = e.get();
            if (open.empty())
                root = std::move(e); // the reader itself rejects a second root element
            else
                open.back()->children.push_back(std::move(e));
            open.push_back(raw);
            break;
        }
        case QXmlStreamReader::EndElement:
            // The guard covers a stray end element on an empty path.
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            // Text is appended, so character data split by a child, comment or entity ends up in
            // one string. For <a>x<b/>y</a>, a's text is "xy".
            if (!open.empty())
                open.back()->text += reader.text();
            break;
        default:
            break;
        }
    }
    // On a reader error the partial tree is discarded along with root.
    if (reader.hasError())
        return fail(QStringLiteral("line %1, column %2: %3").arg(reader.lineNumber()).arg(reader.columnNumber()).arg(reader.errorString()));
    if (!root)
        return fail(QStringLiteral("no root element"));
    return root;
}

bool walkDocumentTree(const DocumentElement &root,
                      const std::function<bool(const DocumentElement &)> &enter,
                      const std::function<bool(const DocumentElement &)> &leave)
{
    struct Frame
    {
        const DocumentElement *element;
        size_t next; // index of the next child to visit
    };
    std::vector<Frame> stack;
    if (enter && !enter(root))
        return false;
    stack.push_back({&root, 0});
    while (!stack.empty()) {
        // next is advanced before the push, because push_back can move the frames and top must not
        // be used after it.
        Frame &top = stack.back();
        if (top.next < top.element->children.size()) {
            const DocumentElement *c = top.element->children[top.next++].get();
            if (enter && !enter(*c))
                return false;
            stack.push_back({c, 0});
        } else {
            const DocumentElement *done = top.element;
            stack.pop_back();
            // leave receives the element after its frame is popped, once all its children have
            // been both entered and left.
            if (leave && !leave(*done))
                return false;
        }
    }
    return true;
}
