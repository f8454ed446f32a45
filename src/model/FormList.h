#pragma once

#include "CompactText.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <initializer_list>

// One field of a saved form. Strings are the bytes taken from the page, kept as they are. A list
// holds millions of fields, hence the compact texts.
struct FormField {
    CompactText type;
    CompactText name;
    CompactText value;
    QList<QByteArray> options; // select fields captured with the full list only
    qint32 valueNumber = -1;   // select fields: index of the chosen option
    CompactText id;

    bool operator==(const FormField&) const = default;
};

using FieldList = QList<FormField>;

enum FillAction : qint32 { FillActionNone = 0, FillActionFill = 1, FillActionFillSubmit = 2 };
enum FieldsLinking : qint32 { LinkByName = 0, LinkByOrder = 1, LinkById = 2 };

struct FormRecord {
    CompactText name;
    CompactText title;
    CompactText url;
    qint32 fillAction = FillActionFill;
    qint32 fieldsLinking = LinkByName;
    FieldList fields;

    bool operator==(const FormRecord&) const = default;
};

// Names are compared ignoring letter case on the decoded text.
QString FoldedName(QByteArrayView name);
bool NamesEqualIgnoringCase(QByteArrayView a, QByteArrayView b);

class FormList;
// The "_*" rule: appends "_*" while the name equals, ignoring case, a name in any of the lists.
QByteArray UniqueAmong(QByteArray name, std::initializer_list<const FormList*> lists);

// The "_*" rule for a run of names against the same lists, such as the forms of one file as they
// are read and appended. A file of many equal names would otherwise try every earlier suffix again
// for each form, and the k-th suffix is k markers long: cubic time on a small hostile file. So it
// remembers, per name, how many suffixes are known to be taken. That holds while the lists only
// grow; once a name is removed or changed in one of them, it forgets and starts over. The names
// are exactly those UniqueAmong() gives.
class UniqueNames {
public:
    UniqueNames(std::initializer_list<const FormList*> lists);
    QByteArray make(const QByteArray& name);

private:
    bool taken(const QString& folded) const;
    void forgetIfChanged();

    QList<std::pair<const FormList*, quint64>> m_lists; // with the name stamp they had
    // Suffixes known taken. Folding is done per character, so for UTF-8 names it carries over to
    // the name with markers appended and case variants share one entry; other bytes decode with
    // replacement characters that may not, so those names are remembered by their bytes.
    QHash<QString, int> m_takenByFolded;
    QHash<QByteArray, int> m_takenByBytes;
};

// A value that changes whenever names may have left a list: on a removal, a rename, clear(), and
// on every copy or assignment. Appending keeps it.
class NameStamp {
public:
    NameStamp() : m_value(next()) {}
    NameStamp(const NameStamp&) : m_value(next()) {}
    NameStamp& operator=(const NameStamp&) {
        m_value = next();
        return *this;
    }
    void renew() { m_value = next(); }
    quint64 value() const { return m_value; }

private:
    static quint64 next();
    quint64 m_value;
};

// The program's forms, in the order they were loaded, created or imported.
//
// Form records are reached by index; a name is changed through setName() so that the index of
// folded names, which keeps lookups and the "_*" rule fast on large lists, stays true.
class FormList {
public:
    int count() const { return int(m_forms.size()); }
    bool isEmpty() const { return m_forms.isEmpty(); }
    void reserve(qsizetype n) { m_forms.reserve(n); }

    const FormRecord& at(int i) const { return m_forms.at(i); }
    const QList<FormRecord>& forms() const { return m_forms; }

    // Everything but the name may be changed in place.
    QByteArray name(int i) const { return m_forms.at(i).name.toByteArray(); }
    void setName(int i, const QByteArray& name);
    CompactText& title(int i) { return m_forms[i].title; }
    CompactText& url(int i) { return m_forms[i].url; }
    qint32& fillAction(int i) { return m_forms[i].fillAction; }
    qint32& fieldsLinking(int i) { return m_forms[i].fieldsLinking; }
    FieldList& fields(int i) { return m_forms[i].fields; }
    const FieldList& fields(int i) const { return m_forms.at(i).fields; }

    int AddForm(const QByteArray& name, const QByteArray& title, const QByteArray& url, qint32 fillAction,
                qint32 fieldsLinking);
    // Appends a whole record (loading and importing).
    int appendForm(FormRecord record);
    void CopyFormContents(int target, int source);
    void RemoveForm(int i);
    // The first form, in list order, whose name equals the given one ignoring case; -1 when none.
    int FindFormByName(const QByteArray& name) const;
    // The first form whose name equals the given one byte for byte; -1 when none.
    int FindFormByExactName(const QByteArray& name) const;
    bool containsName(const QByteArray& name) const { return FindFormByName(name) >= 0; }
    // The same lookup for a name already folded with FoldedName(), for loops that test one name
    // against several lists.
    bool containsFolded(const QString& folded) const;
    void clear();

    // Appends "_*" while the name equals, ignoring case, the name of a form in the list.
    QByteArray uniqueName(QByteArray name) const;

    // Moves the forms of another list to the end of this one (an import that succeeded as a whole).
    void appendAll(FormList&& other);

    // Changes when names may have left the list (see NameStamp).
    quint64 nameStamp() const { return m_nameStamp.value(); }

    bool operator==(const FormList& other) const { return m_forms == other.m_forms; }

private:
    void indexName(int i, const QString& folded);
    void rebuildIndexIfStale() const;

    QList<FormRecord> m_forms;
    // Folded name -> first index in list order. Removing a form makes it stale; it is rebuilt on
    // the next lookup, so that a run of deletions costs one rebuild.
    mutable QHash<QString, int> m_firstByName;
    mutable bool m_indexStale = false;
    NameStamp m_nameStamp;
};
