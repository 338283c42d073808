#pragma once
// The description of one layout frame as the layout document gives it, and its sub-frames.
// The layout builds its frame panels from this tree; the tree itself holds no widgets. It is
// cached in the account's layouts file.

#include <QString>
#include <memory>
#include <vector>

class TValueWriter;
class TValueReader;

// The fields of one frame, shared by the description and the frame panel built from it.
struct ThovraFrameFields
{
    QString frameAlign = QStringLiteral("d");
    QString frameType = QStringLiteral("p");
    QString framePt = QStringLiteral("r");
    int framePv = 0;
    int framePm = 0;
    int frameId = -1;
    int frameTarget = -1;
    int framePage = -1;
    int baseframeid = 0;
};

class ThovraFrameInfo : public ThovraFrameFields
{
public:
    ThovraFrameInfo() = default;
    ThovraFrameInfo(const ThovraFrameInfo &) = delete;
    ThovraFrameInfo &operator=(const ThovraFrameInfo &) = delete;

    std::vector<std::unique_ptr<ThovraFrameInfo>> childeren;

    // Depth-first, this frame first; -2 stands for this frame's baseframeid.
    const ThovraFrameInfo *getFrameById(int id) const;
    qsizetype treeSize() const;

    // "layouts." + account + ".xcf" in the data folder.
    static QString layoutsFileName(int account);
    void SaveToWriter(TValueWriter &w) const;
    bool LoadFromReader(TValueReader &r);
    bool SaveToFile(const QString &fn) const;
    // A missing file leaves the frame as it is and answers true; a damaged one answers false
    // with the reason and leaves the frame as it was.
    bool LoadFromFile(const QString &fn, QString *error = nullptr);

private:
    bool readRecord(TValueReader &r, int depth, qsizetype &count);
};
