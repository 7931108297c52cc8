<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP">
<context>
    <name>TStpInstRpmHandler</name>
    <message>
        <source>Setup</source>
        <translation>セットアップ</translation>
    </message>
    <message>
        <source>In order to install this package, you need to have super user previlege.</source>
        <translation>このパッケージをインストールするには、スーパーユーザーの権限が必要です。</translation>
    </message>
</context>
<context>
    <name>TStpInstExeHandler</name>
    <message>
        <source>Could not locate instexe executable (%1).</source>
        <translation>instexe の実行ファイルが見つかりません (%1)。</translation>
    </message>
    <message>
        <source>Could not launch executable (%1).</source>
        <translation>実行ファイルを起動できません (%1)。</translation>
    </message>
</context>
<context>
    <name>TStpBrowsePage</name>
    <message>
        <source>{product} {version} {variant} Installer</source>
        <translation>{product} {version} {variant} インストーラ</translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation>参照(&amp;B)</translation>
    </message>
    <message>
        <source>&amp;Change</source>
        <translation>変更(&amp;C)</translation>
    </message>
</context>
<context>
    <name>TStpRebootPage</name>
    <message>
        <source>Reboot Required </source>
        <translation>再起動が必要です</translation>
    </message>
    <message>
        <source>One of the setup components of {product} {version} needs to have the system rebooted in order to complete installation.</source>
        <translation>{product} {version} のセットアップコンポーネントの 1 つが、インストールを完了するためにシステムの再起動を必要としています。</translation>
    </message>
    <message>
        <source>Shutdown and re-start the system now.</source>
        <translation>今すぐシステムをシャットダウンして再起動する。</translation>
    </message>
    <message>
        <source>{product} setup needs to reboot the system to complete installation.</source>
        <translation>{product} のセットアップは、インストールを完了するためにシステムを再起動する必要があります。</translation>
    </message>
    <message>
        <source>The system was not restarted. Restart it yourself to complete the installation of {product}.</source>
        <translation>システムは再起動されませんでした。{product} のインストールを完了するには、システムをご自身で再起動してください。</translation>
    </message>
</context>
</TS>
