#pragma once

#include <QList>
#include <QString>

class IniFile;

// One component that the update list offers, its texts cut to the sizes the offer keeps.
struct UpdateOfferRow
{
    QString aname;    // display name (50)
    QString afile;    // package file name (50)
    QString aver;     // version, compared with the installed one (30)
    QString averdisp; // version as displayed (50)
    QString adesc;    // description, HTML allowed (512)
    QString acomp;    // component kind: the section name (25)
    bool operator==(const UpdateOfferRow &) const = default;
};

// The components of the update list upd.ini that are newer than the installed ones: every value of
// section RZF names a component section; it is offered when CanUpdate and its aver is greater, byte
// by byte, than GetComponentVersion of the section name. In the order of RZF.
QList<UpdateOfferRow> ReadUpdateOffer(const IniFile &updIni);

// The HTML of the offer page: every row's name, version and description, or the sentence that there
// is nothing newer (wording by source: folder or update server).
QString OfferHtml(const QList<UpdateOfferRow> &rows, bool folderSource);
