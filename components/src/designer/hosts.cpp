#include "kavrel/designer/hosts.h"

#include "connections/connection_parameters.h"
#include "kavrel/client/alias.h"
#include "kavrel/components/persistents.h"

namespace kavrel::designer {

ClientConnectionHost::ClientConnectionHost(QWidget* parent) : ComponentHost(parent, "TKavrelvClientConnectionQM") {
  if (!Component()) setLoginPrompt(true);
}

void ClientConnectionHost::setActive(bool value) {
  Set("Active", value);
  if (value && !Active()) ShowComponentValue("Active");
}

QString ClientConnectionHost::ParamsShown(const QString& text) { return connections::WithoutPasswords(text); }

QString ClientConnectionHost::StoredParams() const {
  // The form never receives the password: the string is rebuilt without
  // its PASSWD pair (a value that cannot be parsed is not kept at all).
  auto without_password = [](const QString& params) {
    TKavrelAliasQM alias;
    alias.SetConnectionString(params.toStdU16String());
    alias.SetPASSWD(u"");
    return QString::fromStdU16String(alias.GetConnectionString());
  };
  // While Params are typed the property shows the typed text, as it will
  // be kept; a text not taken (a double quote still open) shows as typed,
  // until the editing is finished and it is refused.
  if (const std::optional<QString> typed = TypedText("Params.ConnectionString")) {
    // A text that holds the PASSWD key shows nothing after it until it is
    // taken as it is (the key inside a quoted value would otherwise show
    // the password, and a quote still open everything after it).
    const bool holdsPassword = connections::PasswordKeyEnd(typed->toStdU16String()) != std::u16string_view::npos;
    try {
      if (holdsPassword) connections::CheckConnectionParameters(*typed);
      return without_password(*typed);
    } catch (...) {
      return holdsPassword ? connections::WithoutPasswords(*typed) : *typed;
    }
  }
  try {
    if (Component()) {
      // Straight from the component's alias: no text with the password is
      // made on the way.
      auto* params = qobject_cast<AliasProperties*>(Component()->property("Params").value<QObject*>());
      if (!params) return {};
      const QMetaObject& meta = *params->metaObject();
      return params->StoredValue(meta.property(meta.indexOfProperty("ConnectionString"))).toString();
    }
    return without_password(Get("Params.ConnectionString").toString());
  } catch (...) {
    return {};
  }
}

FunctionHost::FunctionHost(QWidget* parent) : ComponentHost(parent, "TKavrelvFunctionQM") {}

TableHost::TableHost(QWidget* parent) : ComponentHost(parent, "TKavrelvTableQM") {
  if (!Component()) setAutoCalcFields(true);
}

ParamsHost::ParamsHost(QWidget* parent) : ComponentHost(parent, "TKavrelvParamsQM") {
  if (!Component()) setAutoCalcFields(true);
}

ServerTableHost::ServerTableHost(QWidget* parent) : ComponentHost(parent, "TKavrelvServerTableQM") {
  if (!Component()) setAutoCalcFields(true);
}

ServerConnectionHost::ServerConnectionHost(QWidget* parent) : ComponentHost(parent, "TKavrelvServerConnectionQM") {}

ServerFunctionHost::ServerFunctionHost(QWidget* parent) : ComponentHost(parent, "TKavrelvServerFunctionQM") {}

}  // namespace kavrel::designer
