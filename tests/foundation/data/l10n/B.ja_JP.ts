<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>Fixture</name>
    <message>
        <source>Shared</source>
        <translation>B (ja_JP)</translation>
    </message>
</context>
</TS>
