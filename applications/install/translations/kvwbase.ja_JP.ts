<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>TUlkNumberFormatter</name>
    <message>
        <source>,</source>
        <comment>Thousands Separator</comment>
        <translation>,</translation>
    </message>
</context>
</TS>
