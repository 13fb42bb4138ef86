!impliedRelationships false
workspace {
    model {
        a = softwareSystem "A" "" "Software system,Existing" {
            b = container "B" "" "" "Container" {
                c = component "C" "" "" "Component"
                d = component "D" "" "" "Server" {
                    properties {
                        "ruvek.kind" "server"
                        "ruvek.parent" "c"
                    }
                }
            }
        }
        c -> a "x"
    }
    views {
        systemContext a "k" "d" {
            include element.type==container element.tag==Existing ->b->
            description "v"
            title "t"
        }
    }
}
