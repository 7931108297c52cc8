<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>@default</name>
    <message>
        <source>Install {product}</source>
        <translation>Installer {product}</translation>
    </message>
    <message>
        <source>ようこそ {product}</source>
        <translation>Bienvenue {product}</translation>
    </message>
</context>
<context>
    <name>TExplicit</name>
    <message>
        <source>Install {product}</source>
        <translation>Installation de {product}</translation>
    </message>
</context>
<context>
    <name>TI18n</name>
    <message>
        <source>Ready for {name}</source>
        <translation>Prêt pour {name}</translation>
    </message>
</context>
</TS>
