<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Fixture</name>
    <message>
        <source>Shared</source>
        <translation>a (ja_JP)</translation>
    </message>
    <message>
        <source>Only a</source>
        <translation>a alone</translation>
    </message>
    <message>
        <source>Größe</source>
        <translation>サイズ</translation>
    </message>
</context>
</TS>
