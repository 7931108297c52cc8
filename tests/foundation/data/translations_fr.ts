<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>TStpSetup</name>
    <message>
        <source>Welcome to {product}</source>
        <translation>Bienvenue dans {product}</translation>
    </message>
</context>
<context>
    <name>@default</name>
    <message>
        <source>Größe</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installer</translation>
    </message>
</context>
</TS>
