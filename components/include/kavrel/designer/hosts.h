// The host widgets of the seven palette classes (see component_host.h): each
// publishes its component's stored properties under the component's names,
// enumerations and sets with the component's types. Each of those has a
// second setter that takes key names: a form written while they were texts
// ("<string>ipIn|ipOut</string>") still compiles and loads.
// A form compiled by uic includes this header; the application links the
// runtime library (qmKavrelRt, or qmKavrelRt8bit), which holds the hosts,
// and calls kavrel::designer::FinishLoading after setupUi.
#ifndef KAVREL_DESIGNER_HOSTS_H
#define KAVREL_DESIGNER_HOSTS_H

#include <QStringList>

#include "kavrel/components/function_component.h"
#include "kavrel/components/function_datasets.h"
#include "kavrel/components/persistents.h"
#include "kavrel/designer/component_host.h"

namespace kavrel::designer {

// The client connection component. Component class TKavrelvClientConnectionQM.
class ClientConnectionHost : public ComponentHost {
  Q_OBJECT
  Q_PROPERTY(QString AliasFileName READ AliasFileName WRITE setAliasFileName)
  Q_PROPERTY(QString AliasName READ AliasName WRITE setAliasName)
  Q_PROPERTY(QString Params READ Params WRITE setParams)
  Q_PROPERTY(QString ParamsName READ ParamsName WRITE setParamsName)
  Q_PROPERTY(kavrel::AliasProperties::PasswordMode ParamsPasswordMode READ ParamsPasswordMode
                 WRITE setParamsPasswordMode)
  Q_PROPERTY(QString ParamsDataFormat READ ParamsDataFormat WRITE setParamsDataFormat)
  Q_PROPERTY(bool Active READ Active WRITE setActive)
  Q_PROPERTY(bool LoginPrompt READ LoginPrompt WRITE setLoginPrompt)
  Q_PROPERTY(Qt::CursorShape WaitCursor READ WaitCursor WRITE setWaitCursor)
 public:
  // Every accessor below reaches the component through the ComponentHost helpers, keyed by the
  // component's own property name. Renaming a property on the component side means changing the
  // string key here too, or the host reads and writes a name the component lacks.
  explicit ClientConnectionHost(QWidget* parent = nullptr);

  // Get hands back a QVariant. If it is invalid, toString yields an empty string, which Designer
  // shows the same as a blank file name.
  QString AliasFileName() const { return Get("AliasFileName").toString(); }
  void setAliasFileName(const QString& value) { Set("AliasFileName", value); }
  QString AliasName() const { return Get("AliasName").toString(); }
  void setAliasName(const QString& value) { Set("AliasName", value); }
  // Unlike the other getters, this one does not read the property back through Get: StoredParams
  // gives the text the form keeps. The setter hands SetText three things: the host's name Params,
  // the component path Params.ConnectionString, and ParamsShown, which masks the password wherever
  // the text is quoted in a message.
  QString Params() const { return StoredParams(); }
  void setParams(const QString& value) { SetText("Params", "Params.ConnectionString", value, &ParamsShown); }
  // A dotted name walks into the nested Params object of the component. Params.Name is the Name of
  // the alias face, which reads as an empty string while no alias is attached to that face.
  QString ParamsName() const { return Get("Params.Name").toString(); }
  void setParamsName(const QString& value) { Set("Params.Name", value); }
  kavrel::AliasProperties::PasswordMode ParamsPasswordMode() const {
    return GetEnum<kavrel::AliasProperties::PasswordMode>("Params.PasswordMode");
  }
  void setParamsPasswordMode(kavrel::AliasProperties::PasswordMode value) { SetEnum("Params.PasswordMode", value); }
  // This overload is chosen when the argument is a QString, as in setupUi code generated from a
  // form that saved the value as text, for instance pmNotSaveQM. SetEnumKeys turns the key name
  // into the enumeration value. The typed overload above serves a form that holds the value as an
  // enumeration.
  void setParamsPasswordMode(const QString& keys) {
    SetEnumKeys<kavrel::AliasProperties::PasswordMode>("Params.PasswordMode", keys);
  }
  // The nested data-format object crosses as one text through GetNested and SetNested, since the
  // property is declared QString. No typed property of that object is exposed on the host.
  QString ParamsDataFormat() const { return GetNested("Params.DataFormat"); }
  void setParamsDataFormat(const QString& value) { SetNested("Params.DataFormat", value); }
  bool Active() const { return Get("Active").toBool(); }
  // A logon that fails or is cancelled while designing shows its message
  // and leaves Active unticked.
  void setActive(bool value);
  bool LoginPrompt() const { return Get("LoginPrompt").toBool(); }
  void setLoginPrompt(bool value) { Set("LoginPrompt", value); }
  // Qt::CursorShape is Qt's own enumeration, so the key overload below takes Qt's key names, such
  // as WaitCursor or ArrowCursor, and not names defined by the component.
  Qt::CursorShape WaitCursor() const { return GetEnum<Qt::CursorShape>("WaitCursor"); }
  void setWaitCursor(Qt::CursorShape value) { SetEnum("WaitCursor", value); }
  void setWaitCursor(const QString& keys) { SetEnumKeys<Qt::CursorShape>("WaitCursor", keys); }

  // Params as a message may quote them: the password masked.
  static QString ParamsShown(const QString& text);
  // The connection string as a form keeps it: without the password (while
  // it is typed, the typed text so; a text that is not taken yet as typed).
  QString StoredParams() const;
};

// The function module component. Component class TKavrelvFunctionQM.
class FunctionHost : public ComponentHost {
  Q_OBJECT
  Q_PROPERTY(QString ObjName READ ObjName WRITE setObjName)
  Q_PROPERTY(bool Prepared READ Prepared WRITE setPrepared)
  Q_PROPERTY(QString Connection READ Connection WRITE setConnection)
  Q_PROPERTY(bool Async READ Async WRITE setAsync)
  Q_PROPERTY(QString DataFormat READ DataFormat WRITE setDataFormat)
  Q_PROPERTY(kavrel::TKavrelvFunctionQM::CallType CallType READ CallType WRITE setCallType)
 public:
  explicit FunctionHost(QWidget* parent = nullptr);

  QString ObjName() const { return Get("ObjName").toString(); }
  void setObjName(const QString& value) { Set("ObjName", value); }
  bool Prepared() const { return Get("Prepared").toBool(); }
  void setPrepared(bool value) { Set("Prepared", value); }
  // A link to another component crosses as a QString through GetReference and SetReference, so the
  // form holds text, not a pointer. The same pair serves every Connection and Func property in
  // this header.
  QString Connection() const { return GetReference("Connection"); }
  void setConnection(const QString& value) { SetReference("Connection", value); }
  bool Async() const { return Get("Async").toBool(); }
  void setAsync(bool value) { Set("Async", value); }
  // These are the same nested text accessors as Params.DataFormat, here on the component's
  // top-level DataFormat.
  QString DataFormat() const { return GetNested("DataFormat"); }
  void setDataFormat(const QString& value) { SetNested("DataFormat", value); }
  kavrel::TKavrelvFunctionQM::CallType CallType() const {
    return GetEnum<kavrel::TKavrelvFunctionQM::CallType>("CallType");
  }
  // As with ParamsPasswordMode, a QString argument picks the key overload below, so a form that
  // stored CallType as a key name still compiles.
  void setCallType(kavrel::TKavrelvFunctionQM::CallType value) { SetEnum("CallType", value); }
  void setCallType(const QString& keys) { SetEnumKeys<kavrel::TKavrelvFunctionQM::CallType>("CallType", keys); }
};

// The dataset over a table parameter. Component class TKavrelvTableQM.
class TableHost : public ComponentHost {
  Q_OBJECT
  Q_PROPERTY(QString Func READ Func WRITE setFunc)
  Q_PROPERTY(QString TableName READ TableName WRITE setTableName)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
  Q_PROPERTY(bool Active READ Active WRITE setActive)
  Q_PROPERTY(bool AutoCalcFields READ AutoCalcFields WRITE setAutoCalcFields)
 public:
  explicit TableHost(QWidget* parent = nullptr);

  // Func is a component link like Connection, read and written as text. TableName below is plain
  // text passed to Set, with no check in the host.
  QString Func() const { return GetReference("Func"); }
  void setFunc(const QString& value) { SetReference("Func", value); }
  QString TableName() const { return Get("TableName").toString(); }
  void setTableName(const QString& value) { Set("TableName", value); }
  bool ReadOnly() const { return Get("ReadOnly").toBool(); }
  void setReadOnly(bool value) { Set("ReadOnly", value); }
  // Set receives the flag directly. Among these hosts, only ClientConnectionHost declares its own
  // setActive, with design-time handling of a failed logon.
  bool Active() const { return Get("Active").toBool(); }
  void setActive(bool value) { Set("Active", value); }
  bool AutoCalcFields() const { return Get("AutoCalcFields").toBool(); }
  void setAutoCalcFields(bool value) { Set("AutoCalcFields", value); }
};

// The dataset over the parameters of a function. Component class TKavrelvParamsQM.
class ParamsHost : public ComponentHost {
  Q_OBJECT
  Q_PROPERTY(QString Func READ Func WRITE setFunc)
  Q_PROPERTY(kavrel::TKavrelvParamsQM::TKavrelvParamKindsQM ParamKinds READ ParamKinds WRITE setParamKinds)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
  Q_PROPERTY(bool Active READ Active WRITE setActive)
  Q_PROPERTY(bool AutoCalcFields READ AutoCalcFields WRITE setAutoCalcFields)
  Q_PROPERTY(bool ObjectView READ ObjectView WRITE setObjectView)
 public:
  explicit ParamsHost(QWidget* parent = nullptr);

  QString Func() const { return GetReference("Func"); }
  void setFunc(const QString& value) { SetReference("Func", value); }
  // ParamKinds is a set type, so its key overload takes several key names joined by |. For
  // example, ipIn|ipTables selects both kinds, and a single name selects one.
  kavrel::TKavrelvParamsQM::TKavrelvParamKindsQM ParamKinds() const {
    return GetEnum<kavrel::TKavrelvParamsQM::TKavrelvParamKindsQM>("ParamKinds");
  }
  void setParamKinds(kavrel::TKavrelvParamsQM::TKavrelvParamKindsQM value) { SetEnum("ParamKinds", value); }
  void setParamKinds(const QString& keys) {
    SetEnumKeys<kavrel::TKavrelvParamsQM::TKavrelvParamKindsQM>("ParamKinds", keys);
  }
  bool ReadOnly() const { return Get("ReadOnly").toBool(); }
  void setReadOnly(bool value) { Set("ReadOnly", value); }
  // As on TableHost, Active here is a plain Set. ParamsHost adds ObjectView, a flag that no other
  // dataset host has.
  bool Active() const { return Get("Active").toBool(); }
  void setActive(bool value) { Set("Active", value); }
  bool AutoCalcFields() const { return Get("AutoCalcFields").toBool(); }
  void setAutoCalcFields(bool value) { Set("AutoCalcFields", value); }
  bool ObjectView() const { return Get("ObjectView").toBool(); }
  void setObjectView(bool value) { Set("ObjectView", value); }
};

// The dataset over the rows of an SAP table. Component class TKavrelvServerTableQM.
class ServerTableHost : public ComponentHost {
  Q_OBJECT
  Q_PROPERTY(QString Connection READ Connection WRITE setConnection)
  Q_PROPERTY(QString TableName READ TableName WRITE setTableName)
  Q_PROPERTY(int RowCount READ RowCount WRITE setRowCount)
  Q_PROPERTY(int RowSkips READ RowSkips WRITE setRowSkips)
  Q_PROPERTY(QStringList Select READ Select WRITE setSelect)
  Q_PROPERTY(QStringList Where READ Where WRITE setWhere)
  Q_PROPERTY(QString DataFormat READ DataFormat WRITE setDataFormat)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
  Q_PROPERTY(bool Active READ Active WRITE setActive)
  Q_PROPERTY(bool AutoCalcFields READ AutoCalcFields WRITE setAutoCalcFields)
 public:
  explicit ServerTableHost(QWidget* parent = nullptr);

  QString Connection() const { return GetReference("Connection"); }
  void setConnection(const QString& value) { SetReference("Connection", value); }
  QString TableName() const { return Get("TableName").toString(); }
  void setTableName(const QString& value) { Set("TableName", value); }
  // QVariant::toInt gives 0 for an invalid or non-numeric value, so an unset RowCount or RowSkips
  // reads as 0.
  int RowCount() const { return Get("RowCount").toInt(); }
  void setRowCount(int value) { Set("RowCount", value); }
  int RowSkips() const { return Get("RowSkips").toInt(); }
  void setRowSkips(int value) { Set("RowSkips", value); }
  // Select and Where are edited as string lists. Set stores the whole list at once, and an invalid
  // value reads back as an empty list.
  QStringList Select() const { return Get("Select").toStringList(); }
  void setSelect(const QStringList& value) { Set("Select", value); }
  QStringList Where() const { return Get("Where").toStringList(); }
  void setWhere(const QStringList& value) { Set("Where", value); }
  QString DataFormat() const { return GetNested("DataFormat"); }
  void setDataFormat(const QString& value) { SetNested("DataFormat", value); }
  // ReadOnly, Active and AutoCalcFields repeat the flags of TableHost and ParamsHost and go
  // straight to Set.
  bool ReadOnly() const { return Get("ReadOnly").toBool(); }
  void setReadOnly(bool value) { Set("ReadOnly", value); }
  bool Active() const { return Get("Active").toBool(); }
  void setActive(bool value) { Set("Active", value); }
  bool AutoCalcFields() const { return Get("AutoCalcFields").toBool(); }
  void setAutoCalcFields(bool value) { Set("AutoCalcFields", value); }
};

// The RFC server connection component. Component class TKavrelvServerConnectionQM.
class ServerConnectionHost : public ComponentHost {
  Q_OBJECT
  Q_PROPERTY(QString CommandLine READ CommandLine WRITE setCommandLine)
  Q_PROPERTY(QString DataFormat READ DataFormat WRITE setDataFormat)
  Q_PROPERTY(Qt::CursorShape WaitCursor READ WaitCursor WRITE setWaitCursor)
 public:
  explicit ServerConnectionHost(QWidget* parent = nullptr);

  // CommandLine uses GetNested and SetNested, like the DataFormat properties, rather than Get, and
  // crosses as a single text.
  QString CommandLine() const { return GetNested("CommandLine"); }
  void setCommandLine(const QString& value) { SetNested("CommandLine", value); }
  QString DataFormat() const { return GetNested("DataFormat"); }
  void setDataFormat(const QString& value) { SetNested("DataFormat", value); }
  // The same two setters as WaitCursor on ClientConnectionHost: a typed Qt::CursorShape, or a Qt
  // key name given as a QString.
  Qt::CursorShape WaitCursor() const { return GetEnum<Qt::CursorShape>("WaitCursor"); }
  void setWaitCursor(Qt::CursorShape value) { SetEnum("WaitCursor", value); }
  void setWaitCursor(const QString& keys) { SetEnumKeys<Qt::CursorShape>("WaitCursor", keys); }
};

// The server function component. Component class TKavrelvServerFunctionQM.
class ServerFunctionHost : public ComponentHost {
  Q_OBJECT
  Q_PROPERTY(QString Connection READ Connection WRITE setConnection)
  Q_PROPERTY(QString DataFormat READ DataFormat WRITE setDataFormat)
  Q_PROPERTY(QStringList Docu READ Docu WRITE setDocu)
  Q_PROPERTY(QString ObjName READ ObjName WRITE setObjName)
  Q_PROPERTY(bool Prepared READ Prepared WRITE setPrepared)
 public:
  explicit ServerFunctionHost(QWidget* parent = nullptr);

  QString Connection() const { return GetReference("Connection"); }
  void setConnection(const QString& value) { SetReference("Connection", value); }
  QString DataFormat() const { return GetNested("DataFormat"); }
  void setDataFormat(const QString& value) { SetNested("DataFormat", value); }
  // Docu is a list of lines; an invalid value reads back as an empty list.
  QStringList Docu() const { return Get("Docu").toStringList(); }
  void setDocu(const QStringList& value) { Set("Docu", value); }
  QString ObjName() const { return Get("ObjName").toString(); }
  void setObjName(const QString& value) { Set("ObjName", value); }
  // Prepared is a plain flag handed to Set; the host itself starts no preparation.
  bool Prepared() const { return Get("Prepared").toBool(); }
  void setPrepared(bool value) { Set("Prepared", value); }
};
}  // namespace kavrel::designer

#endif  // KAVREL_DESIGNER_HOSTS_H
